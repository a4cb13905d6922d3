#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/autogain/AutoGain.h"
#include "dsp/circuit/FuzzCircuit.h"
#include "dsp/eq/ThreeBandEq.h"
#include "dsp/stages/FiniteParameterValue.h"
#include "dsp/stages/NoiseGate.h"
#include "dsp/stages/Oversampler.h"
#include "dsp/stages/ToneControl.h"
#include "dsp/stages/WholeSampleDelay.h"
#include "plugin/OversamplingQuality.h"

#include <atomic>
#include <memory>
#include <vector>

// The object the host talks to: parameters, state, buses and the audio path.
class FuzzBoxProcessor : public juce::AudioProcessor
{
public:
    FuzzBoxProcessor();
    ~FuzzBoxProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // As setStateInformation; false, changing nothing, when the block is not a valid state.
    bool restoreState (const void* data, int sizeInBytes);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;

    // Level-meter feed: the largest peak since the editor last exchanged it with 0.
    std::atomic<float> inputPeaks[2] {};
    std::atomic<float> outputPeaks[2] {};

    ThreeBandEq inputEq;
    ThreeBandEq outputEq;

    // The auto gain's model and controller, for inspection between blocks; only the
    // audio thread changes them.
    const AutoGain& getAutoGain() const noexcept { return autoGain; }

    // The oversampling quality, saved in the state (message thread). A change while
    // playing takes effect inside a short fade of the wet path, as a type change does,
    // and tells the host the latency the new settings give; the dry path crossfades to
    // that delay in the same time.
    OversamplingQuality::RealTime getRealTimeQuality() const noexcept { return realTimeQuality.load(); }
    OversamplingQuality::Offline getOfflineQuality() const noexcept { return offlineQuality.load(); }
    void setRealTimeQuality (OversamplingQuality::RealTime quality);
    void setOfflineQuality (OversamplingQuality::Offline quality);

    // Sets a property of the state's root, as the editor keeps its size and panels there
    // (message thread). A host may save the state on another thread at the same time:
    // both hold stateLock, so the tree never changes while it is copied.
    void setStateProperty (const juce::Identifier& name, const juce::var& value);

    // Reads a property of the state's root (message thread), under the same lock, since a
    // host may restore the state on another thread at the same time.
    juce::var getStateProperty (const juce::Identifier& name, const juce::var& fallback) const;

    // The factor a quality level runs at for the selected fuzz type, at the current
    // sample rate (44.1 kHz before the first prepareToPlay).
    int getOversamplingFactor (OversamplingQuality::Level level) const noexcept;

    // For tests: the oversampling factor the fuzz circuits run at now.
    int getActiveOversamplingFactor() const noexcept { return oversamplingFactor; }

    // For tests: with true, the oversampling runs through JUCE's own oversampler and
    // the fuzz circuits and the auto gain's model voices one sample at a time through
    // the plain scalar arithmetic: the reference that the fast processing is checked
    // against. Call before prepareToPlay.
    void setReferenceArithmetic (bool shouldUseReference) noexcept
    {
        referenceArithmetic = shouldUseReference;
        autoGain.model.referenceArithmetic = shouldUseReference;
    }

private:
    // The channels of one chunk (at most two) as the stages see them.
    struct ChunkAudio
    {
        float* channels[2] {};
        int numChannels = 0;
        int numSamples = 0;
    };

    // One chunk of at most chunkSize samples and at most two channels, in place:
    // the stages below, in this order.
    void processChunk (juce::AudioBuffer<float>& chunk);

    // The gate detector on the input as it came in: gateGains, applied at the end.
    void runGate (const ChunkAudio& audio) noexcept;
    // A copy of the input into dryBuffer, as late as the oversampling makes the wet path.
    void delayDry (const ChunkAudio& audio) noexcept;
    // The input equaliser, crossfaded by its on/off amount, and the mono mixes the
    // auto gain measures.
    void applyInputEq (const ChunkAudio& audio) noexcept;
    // The fuzz circuits at oversamplingFactor times the sample rate, the drive gliding
    // per oversampled sample.
    void applyFuzz (const ChunkAudio& audio) noexcept;
    // The tone control on the fuzzed signal, then the auto gain's analysis of dry
    // and wet: autoGains and mixCorrections.
    void applyToneAndAnalysis (const ChunkAudio& audio) noexcept;
    // The output equaliser on the wet signal, then the dry/wet mix with volume, auto
    // gain and gate, and the bypass crossfade.
    void applyOutputEqAndMix (const ChunkAudio& audio) noexcept;
    // Once the wet path has faded out, the circuits take over the selected fuzz type
    // and oversampling factor.
    void switchCircuits (int type, int factor) noexcept;
    // The factor the quality in effect asks for a fuzz type.
    int selectedFactor (int type) const noexcept;
    // Makes factor the one the fuzz circuits run at, from cleared filter states.
    void activateFactor (int factor) noexcept;
    // The latency the quality settings give at the sample rate in use.
    int selectedLatency() const noexcept;
    // Tells the host the latency the quality settings give (message thread).
    void reportLatency();

    // Builds the oversamplers, delays and scratch buffers for the rate, block size and
    // channel count in use.
    void allocate (int largestFactor);

    // Takes over the input equaliser's current settings; true if an edit changed its
    // sound (a changed mid Q counts only while the mid band has gain).
    bool takeInputEqEdit() noexcept;

    // The parameter values the audio path reads, never a non-finite one.
    FiniteParameterValue fuzzValue;
    FiniteParameterValue toneValue;
    FiniteParameterValue gateValue;
    FiniteParameterValue gateReleaseValue;
    FiniteParameterValue gateFloorValue;
    FiniteParameterValue volumeValue;
    FiniteParameterValue mixValue;
    FiniteParameterValue autoGainValue;
    FiniteParameterValue bypassValue;
    juce::RangedAudioParameter* bypassParameter = nullptr;
    FiniteParameterValue modeValue;

    // Block driver.
    // The fuzz circuits run at oversamplingFactor times the host rate, which the
    // quality in effect and the fuzz type choose. There is an oversampler per stage
    // count, each prepared for every factor any quality may ask for at the sample rate,
    // so a change of factor allocates nothing. The reported latency follows the quality
    // settings (OversamplingQuality::latencyFor); the dry path is delayed by it, and each
    // factor's wet path padded to within half a sample of it.
    std::atomic<OversamplingQuality::RealTime> realTimeQuality { OversamplingQuality::RealTime::standard };
    std::atomic<OversamplingQuality::Offline> offlineQuality { OversamplingQuality::Offline::asRealTime };
    mutable juce::CriticalSection stateLock;   // state saves, restores and root property changes; never the audio thread
    int oversamplingFactor = OversamplingQuality::standardFactor;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversamplers[Oversampler::maxStages + 1];   // by stage count
    Oversampler fastOversamplers[Oversampler::maxStages + 1];   // the same filters, both channels side by side
    juce::dsp::Oversampling<float>* oversampler = nullptr;       // the active factor's
    Oversampler* fastOversampler = nullptr;
    double sampleRateInUse = 0.0;
    int chunkSize = 0;
    int numChannelsToProcess = 0;
    int reportedLatency = 0;        // the latency the wet path is padded for now
    int latencyToReach = 0;         // the settings' latency, taken at the start of a chunk
    WholeSampleDelay dryDelay;      // at the latency; while dryTapFade runs, from dryTapBefore to it
    int dryTapBefore = 0;
    WholeSampleDelay wetPadding;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> delayScratch;   // a second delay tap of the dry path, or the padded wet path
    double oversampledRate = 0.0;
    FuzzCircuit fuzzCircuits[2];
    int activeMode = 0;
    ThreeBandEq::Settings inputEqParamCache {};
    bool referenceArithmetic = false;

    // Per-sample values of one chunk, chunkSize long (driveGains: oversamplingFactor x chunkSize).
    std::vector<float> cleanInputMono;
    std::vector<float> eqInputMono;
    std::vector<float> inputEqAmounts;
    std::vector<float> fuzzInputMono;
    std::vector<float> gateGains;
    std::vector<float> driveGains;
    std::vector<float> toneLowGains;
    std::vector<float> toneHighGains;
    std::vector<float> autoGains;
    std::vector<float> mixCorrections;
    std::vector<float> outputEqAmounts;
    juce::AudioBuffer<float> equalisedBuffer; // an equaliser's output before its on/off crossfade

    // Parameter ramps, linear.
    juce::SmoothedValue<float> driveSmoothed;
    juce::SmoothedValue<float> fuzzSmoothed;
    juce::SmoothedValue<float> toneSmoothed;
    juce::SmoothedValue<float> volumeSmoothed;
    juce::SmoothedValue<float> mixSmoothed;
    juce::SmoothedValue<float> bypassSmoothed;
    juce::SmoothedValue<float> modeFade;
    juce::SmoothedValue<float> dryTapFade;
    juce::SmoothedValue<float> autoGainSmoothed;

    // The ramps' values over one chunk, each taken just before its first use.
    struct RampValues
    {
        std::vector<float> fuzz, tone, volume, mix, bypass, fade, autoGain, dryTap;
    };

    RampValues ramps;

    // Chain stages.
    NoiseGate noiseGate;
    ToneControl toneControl;
    AutoGain autoGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FuzzBoxProcessor)
};
