#pragma once

#include <clap/clap.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// A small CLAP host on the clap headers alone: it loads a .clap file by path, creates one plug-in
// instance and offers what a host offers on Linux: logging, thread checks, parameter, latency,
// state, audio-port and GUI callbacks, and a main loop with timers and file descriptors (poll),
// from which the plug-in's message loop runs. The thread that creates the host is its main thread;
// a thread becomes the audio thread with AudioThreadScope.
class ClapHost
{
public:
    explicit ClapHost (const std::string& clapFile);
    ~ClapHost();
    ClapHost (const ClapHost&) = delete;
    ClapHost& operator= (const ClapHost&) = delete;

    bool isValid() const { return plugin != nullptr; }
    const std::string& error() const { return errorText; }
    const clap_plugin_descriptor_t* descriptor() const { return plugin != nullptr ? plugin->desc : nullptr; }
    const clap_plugin_t* instance() const { return plugin; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    // Parameter events, kept in time order as a process call's input events.
    class Events
    {
    public:
        void setValue (uint32_t time, clap_id id, double value);
        size_t size() const { return events.size(); }
        const clap_input_events_t* input() const { return &inputEvents; }

    private:
        static uint32_t count (const clap_input_events_t* list);
        static const clap_event_header_t* get (const clap_input_events_t* list, uint32_t index);
        std::vector<clap_event_param_value_t> events;
        clap_input_events_t inputEvents { this, count, get };
    };

    std::vector<clap_param_info_t> parameters() const;
    std::string valueText (clap_id id, double value) const;

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    bool isActive() const { return active; }

    // Processes one block (planar channels), as the audio thread does; starts processing first.
    clap_process_status process (const std::vector<const float*>& inputs, const std::vector<float*>& outputs,
                                 uint32_t frames, const Events& events);
    void stopProcessing();

    // params.flush, outside processing.
    void flush (const Events& events);

    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& state);

    // Runs the main loop for this long: timers, file descriptors and requested callbacks.
    void runMainLoop (int milliseconds);

    // Marks the calling thread as the audio thread while it lives.
    struct AudioThreadScope
    {
        AudioThreadScope();
        ~AudioThreadScope();
    };

    // What the plug-in asked of the host.
    std::atomic<int> restartRequests { 0 }, latencyChanges { 0 }, rescans { 0 }, flushRequests { 0 };
    std::atomic<int> timerCalls { 0 }, fdCalls { 0 }, threadViolations { 0 };
    uint32_t requestedWidth = 0, requestedHeight = 0;
    size_t registeredTimers() const { return timers.size(); }
    size_t registeredFds() const { return fds.size(); }

private:
    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
        int64_t dueMs;
    };
    struct Fd
    {
        int fd;
        clap_posix_fd_flags_t flags;
    };

    static ClapHost& from (const clap_host_t* host) { return *static_cast<ClapHost*> (host->host_data); }
    static const void* getExtension (const clap_host_t* host, const char* id);
    bool onMainThread() const;
    void checkMainThread();

    clap_host_t host {};
    const clap_plugin_t* plugin = nullptr;
    std::string errorText;
    std::vector<Timer> timers;
    std::vector<Fd> fds;
    clap_id nextTimerId = 1;
    std::atomic<bool> callbackRequested { false };
    bool active = false, processing = false;
    int64_t steadyTime = 0;
    unsigned long mainThread;
};
