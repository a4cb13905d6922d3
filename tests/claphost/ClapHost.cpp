/*
 * Drives a CLAP plug-in from the host's side for tests. The binary is loaded once per path and
 * shared, while each host object owns one plug-in instance and hands it a table of C callbacks
 * that lead back to the object through host_data. Calls follow CLAP's life cycle: create and init,
 * activate, start processing on the first block, stop, deactivate, destroy. What the plug-in asks
 * for is mostly counted or stored rather than acted on, so that a test can read it afterwards.
 * Timers, file descriptors and requested callbacks are served while runMainLoop runs.
 */
#include "claphost/ClapHost.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>

namespace
{
// Set per thread by AudioThreadScope and read by the thread-check extension, so marking one thread
// leaves the others unmarked.
thread_local bool isAudioThread = false;

// Uses the steady clock, so timer due times don't jump when the system's time of day is changed.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}

// One loaded .clap file: its entry is initialised once, on first use, and left to the
// process's end (as hosts keep a scanned module loaded while instances may come and go).
struct Module
{
    // Goes from library to entry to factory and stops at the first failure. A non-empty error is
    // what marks the module unusable, since nothing is thrown.
    explicit Module (const std::string& path)
    {
        // RTLD_NOW makes an unresolved symbol fail here instead of at its first call, and
        // RTLD_LOCAL keeps the plug-in's symbols from resolving those of libraries loaded later.
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            error = dlerror();
            return;
        }
        entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
        // The tests short-circuit: init is not called on an entry of an incompatible version.
        if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version) || ! entry->init (path.c_str()))
        {
            error = "no usable clap_entry in " + path;
            // Cleared so that the destructor doesn't call deinit on an entry that was not
            // initialised. A missing factory further down leaves the entry set, because init did
            // succeed then.
            entry = nullptr;
            return;
        }
        factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        if (factory == nullptr || factory->get_plugin_count (factory) < 1)
            error = "no plug-in factory in " + path;
    }

    ~Module()
    {
        // deinit comes before dlclose, as its code lives in the library being unloaded.
        if (entry != nullptr)
            entry->deinit();
        if (handle != nullptr)
            dlclose (handle);
    }

    static Module& get (const std::string& path)
    {
        // Lives until static destruction at the process's end. A failed load stays in the map as
        // well, so a later host for the same path gets the same error without another attempt.
        static std::map<std::string, std::unique_ptr<Module>> modules;
        auto& module = modules[path];
        if (module == nullptr)
            module = std::make_unique<Module> (path);
        return *module;
    }

    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    std::string error;
};

// Collects a saved state in a byte vector that the stream's ctx points to. Writes append, so a
// plug-in may deliver its state in several pieces.
struct VectorOutStream
{
    static int64_t write (const clap_ostream_t* stream, const void* buffer, uint64_t size)
    {
        auto* bytes = static_cast<std::vector<uint8_t>*> (stream->ctx);
        const auto* data = static_cast<const uint8_t*> (buffer);
        bytes->insert (bytes->end(), data, data + size);
        return (int64_t) size;
    }
};

// Reads a byte vector from the front. It holds a reference, so the vector must outlive the load
// call.
struct VectorInStream
{
    const std::vector<uint8_t>& bytes;
    size_t position = 0;

    static int64_t read (const clap_istream_t* stream, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<VectorInStream*> (stream->ctx);
        // Hands out no more than what is left: an 11-byte state read in pieces of 8 gives 8, then
        // 3, then 0, which is CLAP's end of stream.
        const auto count = std::min<uint64_t> (size, self.bytes.size() - self.position);
        std::memcpy (buffer, self.bytes.data() + self.position, count);
        self.position += count;
        return (int64_t) count;
    }
};

// Output events: the host takes them all (the plug-in's gestures and values from its editor).
bool acceptOutputEvent (const clap_output_events_t*, const clap_event_header_t*) { return true; }
// Has no context and keeps nothing, so the process and flush calls of every host can share it.
const clap_output_events_t anyOutput { nullptr, acceptOutputEvent };
}

// Inserts behind the events of the same or an earlier time. Adding times 300, 10 and 300 gives 10,
// 300, 300 with the two at 300 in the order they were added, so the later call still has the last
// word.
void ClapHost::Events::setValue (uint32_t time, clap_id id, double value)
{
    clap_event_param_value_t event {};
    event.header.size = sizeof (event);
    event.header.time = time;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.param_id = id;
    // In CLAP -1 is the wildcard for note, port, channel and key: the value applies to the
    // parameter as a whole, not to a single voice.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    const auto later = std::upper_bound (events.begin(), events.end(), time,
                                         [] (uint32_t t, const clap_event_param_value_t& e) { return t < e.header.time; });
    events.insert (later, event);
}

uint32_t ClapHost::Events::count (const clap_input_events_t* list)
{
    return (uint32_t) static_cast<const Events*> (list->ctx)->events.size();
}

const clap_event_header_t* ClapHost::Events::get (const clap_input_events_t* list, uint32_t index)
{
    // Points into the vector, so another setValue may invalidate it: finish the list before
    // passing it on. The header is the event's first member, which lets the plug-in cast back to
    // the full event by its type.
    return &static_cast<const Events*> (list->ctx)->events[index].header;
}

// The calling thread becomes the main thread. On failure the plug-in pointer stays null and
// errorText holds the reason; check isValid before using the other methods, as they dereference
// the pointer.
ClapHost::ClapHost (const std::string& clapFile) : mainThread ((unsigned long) pthread_self())
{
    // The whole table is filled before create_plugin, because the plug-in may call back while it
    // is being created or initialised.
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Velmorant CLAP test host";
    host.vendor = "Velmorant";
    host.url = "https://velmorant.example.org";
    host.version = "1";
    host.get_extension = getExtension;
    // Counts the request without acting on it: the test does the restart itself with deactivate
    // and activate. The counter is atomic because CLAP allows this call from any thread.
    host.request_restart = [] (const clap_host_t* h) { ++from (h).restartRequests; };
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h) { from (h).callbackRequested = true; };

    auto& module = Module::get (clapFile);
    if (! module.error.empty())
    {
        errorText = module.error;
        return;
    }
    // Takes the first plug-in in the file; Module has already refused a factory that holds none.
    const auto* desc = module.factory->get_plugin_descriptor (module.factory, 0);
    plugin = module.factory->create_plugin (module.factory, &host, desc->id);
    // CLAP wants destroy even after a failed init, so the instance is released here and the
    // pointer cleared to keep the destructor away from it.
    if (plugin == nullptr || ! plugin->init (plugin))
    {
        errorText = "the plug-in could not be created";
        if (plugin != nullptr)
            plugin->destroy (plugin);
        plugin = nullptr;
    }
}

// Unwinds the life cycle in reverse. The first two steps do nothing when the instance isn't in
// that state, so a host may be dropped at any stage.
ClapHost::~ClapHost()
{
    if (plugin == nullptr)
        return;
    stopProcessing();
    deactivate();
    plugin->destroy (plugin);
}

bool ClapHost::onMainThread() const { return (unsigned long) pthread_self() == mainThread; }

// Counts a call from the wrong thread instead of failing on the spot; tests compare the count with
// zero at their end.
void ClapHost::checkMainThread()
{
    if (! onMainThread())
        ++threadViolations;
}

// The tables are static because the plug-in keeps the returned pointers beyond this call. An
// unknown id gives null, CLAP's answer for an extension the host doesn't offer.
const void* ClapHost::getExtension (const clap_host_t*, const char* id)
{
    static const clap_host_log_t log { [] (const clap_host_t*, clap_log_severity, const char*) {} };
    // The two answers are independent: a test that renders on its main thread inside an
    // AudioThreadScope gets true for both.
    static const clap_host_thread_check_t threadCheck {
        [] (const clap_host_t* h) { return from (h).onMainThread(); },
        [] (const clap_host_t*) { return isAudioThread; },
    };
    static const clap_host_params_t params {
        [] (const clap_host_t* h, clap_param_rescan_flags) { ++from (h).rescans; },
        [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host_t* h) { ++from (h).flushRequests; },
    };
    static const clap_host_latency_t latency { [] (const clap_host_t* h) {
        // Only while the plug-in is deactivated or activating.
        auto& self = from (h);
        self.checkMainThread();
        // activate sets this flag after the plug-in's own activate has returned, so a change
        // reported from within activation is not counted as a violation.
        if (self.active)
            ++self.threadViolations;
        ++self.latencyChanges;
    } };
    static const clap_host_state_t state { [] (const clap_host_t*) {} };
    static const clap_host_audio_ports_t audioPorts {
        [] (const clap_host_t*, uint32_t) { return true; },
        [] (const clap_host_t*, uint32_t) {},
    };
    static const clap_host_gui_t gui {
        [] (const clap_host_t*) {},
        [] (const clap_host_t* h, uint32_t width, uint32_t height) {
            auto& self = from (h);
            // Records the size and agrees; resizing the window is left to whoever owns it.
            self.requestedWidth = width;
            self.requestedHeight = height;
            return true;
        },
        [] (const clap_host_t*) { return true; },
        [] (const clap_host_t*) { return true; },
        [] (const clap_host_t*, bool) {},
    };
    static const clap_host_timer_support_t timerSupport {
        [] (const clap_host_t* h, uint32_t periodMs, clap_id* timerId) {
            auto& self = from (h);
            self.checkMainThread();
            *timerId = self.nextTimerId++;
            // A period of 0 is raised to 1 ms. Otherwise the timer would be due again on each pass
            // and the main loop would spin without waiting.
            self.timers.push_back ({ *timerId, std::max<uint32_t> (periodMs, 1), nowMs() + periodMs });
            return true;
        },
        [] (const clap_host_t* h, clap_id timerId) {
            auto& self = from (h);
            self.checkMainThread();
            const auto found = std::find_if (self.timers.begin(), self.timers.end(), [timerId] (const Timer& t) { return t.id == timerId; });
            if (found == self.timers.end())
                return false;
            self.timers.erase (found);
            return true;
        },
    };
    static const clap_host_posix_fd_support_t fdSupport {
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            auto& self = from (h);
            self.checkMainThread();
            self.fds.push_back ({ fd, flags });
            return true;
        },
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            auto& self = from (h);
            // Changes the flags of a registered descriptor and returns false for one that isn't
            // registered.
            for (auto& entry : self.fds)
                if (entry.fd == fd)
                {
                    entry.flags = flags;
                    return true;
                }
            return false;
        },
        [] (const clap_host_t* h, int fd) {
            auto& self = from (h);
            self.checkMainThread();
            const auto before = self.fds.size();
            // The change in size tells whether the descriptor was registered at all.
            self.fds.erase (std::remove_if (self.fds.begin(), self.fds.end(), [fd] (const Fd& f) { return f.fd == fd; }), self.fds.end());
            return self.fds.size() != before;
        },
    };

    const std::pair<const char*, const void*> extensions[] {
        { CLAP_EXT_LOG, &log },
        { CLAP_EXT_THREAD_CHECK, &threadCheck },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_GUI, &gui },
        { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport },
    };
    for (const auto& [name, extension] : extensions)
        if (std::strcmp (name, id) == 0)
            return extension;
    return nullptr;
}

// Leaves out a parameter whose get_info fails, so the result can be shorter than the plug-in's own
// count.
std::vector<clap_param_info_t> ClapHost::parameters() const
{
    std::vector<clap_param_info_t> result;
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    if (params == nullptr)
        return result;
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info_t info {};
        if (params->get_info (plugin, i, &info))
            result.push_back (info);
    }
    return result;
}

std::string ClapHost::valueText (clap_id id, double value) const
{
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    char text[256] {};
    if (params == nullptr || ! params->value_to_text (plugin, id, value, text, sizeof (text)))
        return "(no text)";
    return text;
}

bool ClapHost::activate (double sampleRate, uint32_t maxFrames)
{
    checkMainThread();
    // A failed activation leaves the host inactive, and deactivate then does nothing.
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    // Each activation counts its samples from zero again.
    steadyTime = 0;
    return active;
}

void ClapHost::deactivate()
{
    if (! active)
        return;
    plugin->deactivate (plugin);
    active = false;
}

// Starts processing on the first block because CLAP places start_processing on the audio thread.
// If the start is refused, the flag stays false and the next block tries again.
clap_process_status ClapHost::process (const std::vector<const float*>& inputs, const std::vector<float*>& outputs,
                                       uint32_t frames, const Events& events)
{
    if (! processing)
    {
        if (! plugin->start_processing (plugin))
            return CLAP_PROCESS_ERROR;
        processing = true;
    }

    // One input port and one output port, with as many channels as pointers were passed. The
    // pointer arrays belong to the caller and need to last for this call.
    clap_audio_buffer_t input {}, output {};
    input.data32 = const_cast<float**> (inputs.data());
    input.channel_count = (uint32_t) inputs.size();
    output.data32 = const_cast<float**> (outputs.data());
    output.channel_count = (uint32_t) outputs.size();

    clap_process_t process {};
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = events.input();
    process.out_events = &anyOutput;
    // The process struct already holds the block's start, so blocks of 512, 1 and 4096 frames are
    // stamped 0, 512 and 513.
    steadyTime += frames;
    return plugin->process (plugin, &process);
}

// Belongs on the thread that processed, before deactivate. A second call has no effect, so the
// destructor may repeat it.
void ClapHost::stopProcessing()
{
    if (! processing)
        return;
    plugin->stop_processing (plugin);
    processing = false;
}

void ClapHost::flush (const Events& events)
{
    if (const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); params != nullptr)
        params->flush (plugin, events.input(), &anyOutput);
}

std::vector<uint8_t> ClapHost::saveState() const
{
    std::vector<uint8_t> bytes;
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    clap_ostream_t stream { &bytes, VectorOutStream::write };
    // A failed save returns an empty vector and drops whatever was written up to then.
    if (state == nullptr || ! state->save (plugin, &stream))
        bytes.clear();
    return bytes;
}

bool ClapHost::loadState (const std::vector<uint8_t>& bytes)
{
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    VectorInStream reader { bytes };
    clap_istream_t stream { &reader, VectorInStream::read };
    return state != nullptr && state->load (plugin, &stream);
}

// Each pass runs a requested callback, waits, then serves descriptors and timers. The time is
// checked between passes, so a slow callback can carry the loop beyond the given length.
void ClapHost::runMainLoop (int milliseconds)
{
    checkMainThread();
    const auto* timerExtension = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    const auto* fdExtension = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
    const auto end = nowMs() + milliseconds;

    for (auto now = nowMs(); now < end; now = nowMs())
    {
        // The flag is cleared before the call, so a request made during on_main_thread survives
        // for the next pass.
        if (callbackRequested.exchange (false))
            plugin->on_main_thread (plugin);

        // Waits until the nearest due time or the end, with an overdue timer giving 0. With 200 ms
        // left and a timer due in 12 the wait is 12, which the poll below cuts to 5.
        auto wait = end - now;
        for (const auto& timer : timers)
            wait = std::min (wait, std::max<int64_t> (0, timer.dueMs - now));

        // Rebuilt on each pass, so changes to the descriptors take effect on the next one, and
        // on_fd may register or unregister without disturbing the loop below.
        std::vector<pollfd> polled;
        for (const auto& entry : fds)
        {
            short events = 0;
            if (entry.flags & CLAP_POSIX_FD_READ)
                events |= POLLIN;
            if (entry.flags & CLAP_POSIX_FD_WRITE)
                events |= POLLOUT;
            polled.push_back ({ entry.fd, events, 0 });
        }
        // Wakes early for a requested callback: it may come from any thread.
        poll (polled.data(), polled.size(), (int) std::min<int64_t> (wait, 5));

        for (const auto& p : polled)
        {
            clap_posix_fd_flags_t flags = 0;
            if (p.revents & POLLIN)
                flags |= CLAP_POSIX_FD_READ;
            if (p.revents & POLLOUT)
                flags |= CLAP_POSIX_FD_WRITE;
            // poll reports these two conditions without being asked for them.
            if (p.revents & (POLLERR | POLLHUP))
                flags |= CLAP_POSIX_FD_ERROR;
            if (flags != 0 && fdExtension != nullptr)
            {
                ++fdCalls;
                fdExtension->on_fd (plugin, p.fd, flags);
            }
        }

        // The plug-in may register or unregister timers from a timer: work on a copy.
        const auto due = nowMs();
        for (const auto timer : std::vector<Timer> (timers))
            if (timer.dueMs <= due && timerExtension != nullptr)
            {
                // The loop variable is a copy, so the live timer is found by its id. It is
                // rescheduled from the present, not from its old due time: a 10 ms timer due at
                // 100 and served at 127 is next due at 137, with one call and no burst to catch
                // up.
                for (auto& t : timers)
                    if (t.id == timer.id)
                        t.dueMs = due + t.periodMs;
                ++timerCalls;
                timerExtension->on_timer (plugin, timer.id);
            }
    }
}

ClapHost::AudioThreadScope::AudioThreadScope() { isAudioThread = true; }
// Clears the flag outright instead of restoring it: after a nested scope ends, the thread is no
// longer marked.
ClapHost::AudioThreadScope::~AudioThreadScope() { isAudioThread = false; }
