/*
 * Runs the plug-in's audio path and saves and restores its state. processBlock() cuts the host's
 * buffer into chunks that fit the memory prepareToPlay() set aside, and processChunk() takes them
 * through gate, dry delay, input equaliser, fuzz, tone, auto gain, output equaliser and mix. The
 * steps rewrite the chunk in place and leave side signals in member buffers for later steps, so
 * their order matters. A new fuzz type, factor or latency first fades the wet path out, and the
 * circuits change in the silence. The quality choices are atomics, so the audio path reads them
 * without taking stateLock.
 */
#include "PluginProcessor.h"

#include "Parameters.h"
#include "StateIO.h"
#include "gui/PluginEditor.h"

#include "dsp/stages/SwitchValue.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Counted in oversampled samples, see activateFactor(); the other ramps advance once per host
    // sample.
    constexpr double driveRampSeconds = 0.03;
    constexpr double fuzzRampSeconds = 0.03;
    constexpr double toneRampSeconds = 0.02;
    constexpr double volumeRampSeconds = 0.03;
    constexpr double mixRampSeconds = 0.03;
    constexpr double bypassRampSeconds = 0.02;
    // Shared by modeFade and dryTapFade; at 48 kHz it is about 384 samples.
    constexpr double modeFadeSeconds = 0.008;
    constexpr double autoGainRampSeconds = 0.05;

    // Host samples beyond this magnitude are treated as garbage and silenced.
    constexpr float runawayLimit = 64.0f;

    // The sample rate the quality's factors and latency are shown and reported for
    // before the host gives one.
    constexpr double rateBeforePrepare = 44100.0;

    bool isOn (const FiniteParameterValue& value) noexcept
    {
        return SwitchValue::isOn (value.load());
    }

    float volumeGain (float volumeDb) noexcept
    {
        return juce::Decibels::decibelsToGain (volumeDb);
    }

    // Mono mix of the two channels (channel 0 alone for one channel), sample by sample.
    void monoMix (const float* const* channels, int numChannels, int numSamples, float* mono) noexcept
    {
        if (numChannels > 1)
        {
            // Dividing by the sum of the weights keeps the level: 0.5 in both channels gives 0.85
            // / 1.7 = 0.5. The unequal weights keep opposite channels from cancelling: 1 and -1
            // give about 0.18.
            for (int i = 0; i < numSamples; ++i)
                mono[i] = (channels[0][i] + 0.7f * channels[1][i]) / 1.7f;
        }
        else
        {
            std::copy (channels[0], channels[0] + numSamples, mono);
        }
    }

    // The next numSamples values of a ramp, as getNextValue() gives them one by one.
    void takeRamp (juce::SmoothedValue<float>& ramp, std::vector<float>& values, int numSamples) noexcept
    {
        // A settled ramp would return its target at each call, so filling gives the same values
        // with less work.
        if (! ramp.isSmoothing())
        {
            std::fill (values.begin(), values.begin() + numSamples, ramp.getTargetValue());
            return;
        }

        for (int i = 0; i < numSamples; ++i)
            values[(size_t) i] = ramp.getNextValue();
    }

    // The value stays if it equals the last one seen; otherwise it replaces it.
    bool takeIfChanged (float value, float& lastSeen) noexcept
    {
        if (value == lastSeen)
            return false;

        lastSeen = value;
        return true;
    }

    // Raises a meter value to the chunk's peak; the editor lowers it by exchanging with 0.
    void feedMeters (std::atomic<float>* peaks, const juce::AudioBuffer<float>& chunk, int numChannels) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto peak = chunk.getMagnitude (ch, 0, chunk.getNumSamples());

            if (peak > peaks[ch].load())
                peaks[ch].store (peak);
        }
    }

    // One 2x half-band polyphase IIR stage per doubling, the stages Oversampler designs
    // (the first two at JUCE's maximum quality), fractional latency.
    std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (int numChannels, int factor)
    {
        auto oversampler = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) numChannels);

        for (int n = 0; n < Oversampler::stagesForFactor (factor); ++n)
        {
            const auto design = Oversampler::stageDesign (n);
            oversampler->addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                               design.widthUp, design.stopbandUp, design.widthDown, design.stopbandDown);
        }

        return oversampler;
    }

    void sanitise (juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);

            // Written as a negation because a comparison with NaN is false: "> runawayLimit" would
            // let NaN through, and it could then stay in the memory of a recursive filter.
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! (std::abs (samples[i]) <= runawayLimit))
                    samples[i] = 0.0f;
        }
    }
}

FuzzBoxProcessor::FuzzBoxProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createLayout())
{
    // Looked up by name once here, so the audio path reads the values without searching for
    // strings.
    fuzzValue = apvts.getRawParameterValue (ParamIds::fuzz);
    toneValue = apvts.getRawParameterValue (ParamIds::tone);
    gateValue = apvts.getRawParameterValue (ParamIds::gate);
    gateReleaseValue = apvts.getRawParameterValue (ParamIds::gateRelease);
    gateFloorValue = apvts.getRawParameterValue (ParamIds::gateFloor);
    volumeValue = apvts.getRawParameterValue (ParamIds::volume);
    mixValue = apvts.getRawParameterValue (ParamIds::mix);
    autoGainValue = apvts.getRawParameterValue (ParamIds::autoGain);
    bypassValue = apvts.getRawParameterValue (ParamIds::bypass);
    bypassParameter = apvts.getParameter (ParamIds::bypass);
    modeValue = apvts.getRawParameterValue (ParamIds::mode);

    inputEq.attach (apvts, ParamIds::inPrefix);
    outputEq.attach (apvts, ParamIds::outPrefix);

    // Hosts may ask for the latency before the first prepareToPlay.
    reportLatency();
}

FuzzBoxProcessor::~FuzzBoxProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout FuzzBoxProcessor::createLayout()
{
    return Parameters::createLayout();
}

const juce::String FuzzBoxProcessor::getName() const { return "Velmorant Fuzz"; }

void FuzzBoxProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = getTotalNumOutputChannels() >= 2 ? 2 : 1;
    // A block size of zero or less becomes 1, since processBlock() advances by this number and
    // would not end with a step of 0.
    const auto largestChunk = samplesPerBlock >= 2 ? samplesPerBlock : 1;
    // Type 0 stands for the types that need the full rate; Tube needs half of it and so never a
    // larger factor.
    const auto largestFactor = OversamplingQuality::factorFor (OversamplingQuality::Level::highest, 0, sampleRate);

    // Hosts may prepare again with nothing changed (some on their audio thread, after
    // every export): the filters and buffers are kept and only cleared then.
    if (oversampler != nullptr && sampleRate == sampleRateInUse && largestChunk == chunkSize
        && numChannels == numChannelsToProcess)
    {
        for (int stages = 0; stages <= Oversampler::maxStages; ++stages)
        {
            // Entries are null for the factors allocate() left out.
            if (oversamplers[stages] != nullptr)
            {
                // Both engines are cleared, because referenceArithmetic decides which of them
                // applyFuzz() runs.
                oversamplers[stages]->reset();
                fastOversamplers[stages].reset();
            }
        }

        dryDelay.reset();
        wetPadding.reset();
    }
    else
    {
        // These three must be set before allocate(), which sizes its buffers from them;
        // selectedLatency() and selectedFactor() below read the rate as well.
        numChannelsToProcess = numChannels;
        chunkSize = largestChunk;
        sampleRateInUse = sampleRate;
        allocate (largestFactor);
    }

    // The two latencies and the dry delay start out equal, so the first chunk finds no change to
    // fade for.
    reportedLatency = selectedLatency();
    latencyToReach = reportedLatency;
    setLatencySamples (reportedLatency);
    dryDelay.setDelay (reportedLatency);
    dryTapFade.reset (sampleRate, modeFadeSeconds);
    dryTapFade.setCurrentAndTargetValue (1.0f);

    toneControl.prepare (sampleRate);

    // The ramps start at their parameters' present values, so playback does not open with a glide.
    toneSmoothed.reset (sampleRate, toneRampSeconds);
    toneSmoothed.setCurrentAndTargetValue (toneValue->load());
    fuzzSmoothed.reset (sampleRate, fuzzRampSeconds);
    fuzzSmoothed.setCurrentAndTargetValue (fuzzValue->load());

    // Without this the first chunk could take settings that differ from the old cache for an edit
    // and make the auto gain re-adapt.
    inputEqParamCache = inputEq.currentSettings();

    // The order counts: activateFactor() prepares the circuits for activeMode and carries the
    // drive ramp's value over to the new rate, so both must be set before it.
    activeMode = (int) modeValue->load();
    driveSmoothed.setCurrentAndTargetValue (fuzzValue->load());
    activateFactor (selectedFactor (activeMode));
    // Needs the oversamplingFactor that activateFactor() has just set.
    wetPadding.setDelay (OversamplingQuality::paddingFor (oversamplingFactor, reportedLatency));

    modeFade.reset (sampleRate, modeFadeSeconds);
    modeFade.setCurrentAndTargetValue (1.0f);
    volumeSmoothed.reset (sampleRate, volumeRampSeconds);
    volumeSmoothed.setCurrentAndTargetValue (volumeGain (volumeValue->load()));
    mixSmoothed.reset (sampleRate, mixRampSeconds);
    mixSmoothed.setCurrentAndTargetValue (mixValue->load());

    noiseGate.reset (sampleRate, gateValue->load(), gateReleaseValue->load(), gateFloorValue->load());

    inputEq.prepare (sampleRate);
    outputEq.prepare (sampleRate);

    bypassSmoothed.reset (sampleRate, bypassRampSeconds);
    bypassSmoothed.setCurrentAndTargetValue (isOn (bypassValue) ? 1.0f : 0.0f);

    autoGain.reset (sampleRate);

    autoGainSmoothed.reset (sampleRate, autoGainRampSeconds);
    autoGainSmoothed.setCurrentAndTargetValue (isOn (autoGainValue) ? 1.0f : 0.0f);
}

// Sizes the buffers for the largest chunk and factor, so later changes of type or quality find
// their memory ready. Expects numChannelsToProcess, chunkSize and sampleRateInUse to be set.
void FuzzBoxProcessor::allocate (int largestFactor)
{
    // An oversampler for every factor from 4 up to the largest any quality and type may
    // ask for at this rate, so that a change of factor allocates nothing.
    for (int stages = 0; stages <= Oversampler::maxStages; ++stages)
    {
        // The index is the number of doublings: factor 4 is at index 2, factor 8 at index 3.
        const auto factor = 1 << stages;

        if (factor < OversamplingQuality::standardFactor || factor > largestFactor)
        {
            // Frees what an earlier, lower sample rate needed. At 192 kHz nothing above 8 is used,
            // since 8 x 192000 = 1536000 already passes 1411200.
            oversamplers[stages].reset();
            continue;
        }

        oversamplers[stages] = makeOversampler (numChannelsToProcess, factor);
        oversamplers[stages]->initProcessing ((size_t) chunkSize);
        fastOversamplers[stages].prepare (factor, numChannelsToProcess, chunkSize);
    }

    // The dry path long enough for the largest latency any settings give here, the wet
    // path's padding for the largest any factor needs for it.
    const auto largestLatency = OversamplingQuality::largestLatency (sampleRateInUse);
    // Padding grows with the latency, so trying the factors against the largest latency covers the
    // smaller ones too.
    auto largestPadding = 0;

    for (int factor = OversamplingQuality::standardFactor; factor <= largestFactor; factor *= 2)
        largestPadding = std::max (largestPadding, OversamplingQuality::paddingFor (factor, largestLatency));

    dryDelay.prepare (numChannelsToProcess, largestLatency);
    wetPadding.prepare (numChannelsToProcess, largestPadding);

    dryBuffer.setSize (numChannelsToProcess, chunkSize);
    delayScratch.setSize (numChannelsToProcess, chunkSize);

    // One entry per host sample of the longest chunk.
    for (auto* values : { &cleanInputMono, &eqInputMono, &inputEqAmounts, &fuzzInputMono, &toneLowGains,
                          &toneHighGains, &autoGains, &mixCorrections, &outputEqAmounts, &ramps.fuzz, &ramps.tone,
                          &ramps.volume, &ramps.mix, &ramps.bypass, &ramps.fade, &ramps.autoGain, &ramps.dryTap })
        values->assign ((size_t) chunkSize, 0.0f);

    gateGains.assign ((size_t) chunkSize, 1.0f);
    // One entry per oversampled sample: a chunk of 512 at factor 16 needs 8192.
    driveGains.assign ((size_t) chunkSize * (size_t) largestFactor, 0.0f);
    equalisedBuffer.setSize (numChannelsToProcess, chunkSize);
}

void FuzzBoxProcessor::releaseResources() {}

void FuzzBoxProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Before the first prepareToPlay() there is no oversampler, and the buffer is left as it came.
    if (oversampler == nullptr || chunkSize <= 0)
        return;

    // Comes first, so that no filter, delay line or meter takes in a broken sample.
    sanitise (buffer);

    // A buffer with fewer channels than prepared is processed with those it has; channels beyond
    // the prepared number get no processing after sanitise().
    const auto n = std::min (buffer.getNumChannels(), numChannelsToProcess);

    if (n <= 0)
        return;

    const auto numSamples = buffer.getNumSamples();

    // With a chunkSize of 512, a host buffer of 1200 samples is processed as 512, 512 and 176.
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        // A view into the host buffer; its channel pointers live inside the view, no allocation.
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), n, start,
                                        std::min (chunkSize, numSamples - start));
        processChunk (chunk);
    }
}

void FuzzBoxProcessor::processChunk (juce::AudioBuffer<float>& chunk)
{
    // Decaying filters reach denormal numbers, which many processors handle very slowly; they are
    // flushed to zero until this function returns.
    juce::ScopedNoDenormals noDenormals;

    ChunkAudio audio;
    audio.numChannels = std::min (chunk.getNumChannels(), 2);
    audio.numSamples = chunk.getNumSamples();

    for (int ch = 0; ch < audio.numChannels; ++ch)
        audio.channels[ch] = chunk.getWritePointer (ch);

    // Read once per chunk, so that delayDry(), the test for a change below and switchCircuits()
    // work with the same latency even if a setter runs on another thread meanwhile.
    latencyToReach = selectedLatency();

    feedMeters (inputPeaks, chunk, audio.numChannels);
    runGate (audio);
    // Must run before applyInputEq(), which overwrites the channels: the dry path is the signal
    // without the equaliser.
    delayDry (audio);
    applyInputEq (audio);
    applyFuzz (audio);
    applyToneAndAnalysis (audio);

    // A new fuzz type, oversampling level or latency fades the wet path out; the
    // circuits switch once it is silent.
    const auto selectedType = (int) modeValue->load();
    const auto factor = selectedFactor (selectedType);
    const auto unchanged = selectedType == activeMode && factor == oversamplingFactor && latencyToReach == reportedLatency;
    // Set before applyOutputEqAndMix(), which advances the fade. If the old selection returns
    // before silence is reached, the target goes back to 1, the wet path rises again and nothing
    // is switched. Setting a target the ramp already has does not restart it.
    modeFade.setTargetValue (unchanged ? 1.0f : 0.0f);

    applyOutputEqAndMix (audio);
    feedMeters (outputPeaks, chunk, audio.numChannels);
    // Comes last: the fade has moved through the chunk by now, and the new circuits start with the
    // next one.
    switchCircuits (selectedType, factor);
}

void FuzzBoxProcessor::runGate (const ChunkAudio& audio) noexcept
{
    // The gains wait in gateGains until applyOutputEqAndMix() multiplies them into the mixed
    // signal, so the gate closes on dry and wet alike.
    noiseGate.setParameters (gateValue->load(), gateReleaseValue->load(), gateFloorValue->load());
    noiseGate.process (audio.channels, audio.numChannels, audio.numSamples, gateGains.data());
}

void FuzzBoxProcessor::delayDry (const ChunkAudio& audio) noexcept
{
    const auto numSamples = audio.numSamples;

    // A new latency: the dry path crossfades from its delay to the new one in the time
    // the wet path takes to fade out.
    if (! dryTapFade.isSmoothing() && latencyToReach != dryDelay.getDelay())
    {
        // A further change of latency during a crossfade waits: the condition above asks for a
        // settled ramp, and the next chunk after the fade finds the difference and starts a new
        // one.
        dryTapBefore = dryDelay.getDelay();
        dryDelay.setDelay (latencyToReach);
        dryTapFade.setCurrentAndTargetValue (0.0f);
        dryTapFade.setTargetValue (1.0f);
    }

    if (! dryTapFade.isSmoothing())
    {
        for (int ch = 0; ch < audio.numChannels; ++ch)
            dryDelay.process (ch, audio.channels[ch], dryBuffer.getWritePointer (ch), numSamples);

        return;
    }

    // Taken once for the chunk, outside the channel loop, so both channels fade with the same
    // curve.
    takeRamp (dryTapFade, ramps.dryTap, numSamples);

    for (int ch = 0; ch < audio.numChannels; ++ch)
    {
        auto* before = delayScratch.getWritePointer (ch);
        auto* dry = dryBuffer.getWritePointer (ch);
        // The old tap goes to delayScratch and the new one to dryBuffer, where the blend is
        // written. With 0.4 at the old tap, 0.8 at the new and the ramp at 0.25, the result is
        // 0.5. applyFuzz() may reuse the scratch buffer, as it is finished with here.
        dryDelay.read (ch, audio.channels[ch], before, numSamples, dryTapBefore);
        dryDelay.process (ch, audio.channels[ch], dry, numSamples);

        for (int i = 0; i < numSamples; ++i)
            dry[i] = before[i] + (dry[i] - before[i]) * ramps.dryTap[(size_t) i];
    }
}

void FuzzBoxProcessor::applyInputEq (const ChunkAudio& audio) noexcept
{
    const auto numSamples = audio.numSamples;
    auto* const* equalised = equalisedBuffer.getArrayOfWritePointers();

    inputEq.update();
    inputEq.processBlock (audio.channels, equalised, audio.numChannels, numSamples, inputEqAmounts.data());

    // Both mixes are made before the loop below writes over the channels. Together with
    // fuzzInputMono, taken after it, they give the auto gain the input as it came, fully
    // equalised, and as the fuzz receives it.
    monoMix (audio.channels, audio.numChannels, numSamples, cleanInputMono.data());
    monoMix (equalised, audio.numChannels, numSamples, eqInputMono.data());

    for (int ch = 0; ch < audio.numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.channels[ch][i] = ThreeBandEq::switched (audio.channels[ch][i], equalised[ch][i],
                                                           inputEqAmounts[(size_t) i]);

    monoMix (audio.channels, audio.numChannels, numSamples, fuzzInputMono.data());
}

void FuzzBoxProcessor::applyFuzz (const ChunkAudio& audio) noexcept
{
    const auto numChannels = audio.numChannels;
    const auto numSamples = audio.numSamples;
    // For 256 host samples at factor 8 this is 2048.
    const auto numOversampled = oversamplingFactor * numSamples;

    // The drive law only where the smoothed drive moved; a settled drive is one
    // value for the whole chunk, which the block kernels read once and the reference
    // path at every oversampled sample.
    driveSmoothed.setTargetValue (fuzzValue->load());
    const auto settledDrive = ! driveSmoothed.isSmoothing();

    if (settledDrive)
    {
        std::fill_n (driveGains.begin(), referenceArithmetic ? numOversampled : 1,
                     driveGain (activeMode, driveSmoothed.getTargetValue()));
    }
    else
    {
        // The ramp may end inside the chunk; from there on the drive repeats and the last gain is
        // reused.
        auto lastDrive = -1.0f;
        auto gain = 0.0f;

        for (int j = 0; j < numOversampled; ++j)
        {
            const auto drive = driveSmoothed.getNextValue();

            if (drive != lastDrive)
            {
                lastDrive = drive;
                gain = driveGain (activeMode, drive);
            }

            driveGains[(size_t) j] = gain;
        }
    }

    if (referenceArithmetic)
    {
        // JUCE's oversampler and one circuit evaluation at a time.
        juce::dsp::AudioBlock<float> block (audio.channels, (size_t) numChannels, (size_t) numSamples);
        auto oversampled = oversampler->processSamplesUp (block);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // The channels have a circuit each, because a circuit's memory must not mix left and
            // right.
            auto* up = oversampled.getChannelPointer ((size_t) ch);

            for (int j = 0; j < numOversampled; ++j)
                up[j] = fuzzCircuits[ch].process (up[j], driveGains[(size_t) j]);
        }

        oversampler->processSamplesDown (block);
    }
    else
    {
        // The same filters and circuits with both channels side by side, the
        // shaping stages across the block in SIMD lanes.
        fastOversampler->processUp (audio.channels, numChannels, numSamples);
        float* up[2] { fastOversampler->getOversampledChannel (0), fastOversampler->getOversampledChannel (1) };
        FuzzCircuit* circuits[2] { &fuzzCircuits[0], &fuzzCircuits[1] };
        // Both channels follow the same drive curve.
        const float* drives[2] { driveGains.data(), driveGains.data() };
        // settledDrive must be the value the fill above was chosen by: when it is true, just the
        // first entry of driveGains belongs to this chunk.
        FuzzCircuit::processBlock (circuits, up, drives, numChannels, numOversampled, settledDrive);
        fastOversampler->processDown (audio.channels, numChannels, numSamples);
    }

    // The padding that brings this factor's delay to the latency.
    if (wetPadding.getDelay() > 0)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // The delay writes to a separate buffer, and the result is copied back because the
            // following steps expect the wet signal in the chunk's own channels.
            auto* padded = delayScratch.getWritePointer (ch);
            wetPadding.process (ch, audio.channels[ch], padded, numSamples);
            std::copy (padded, padded + numSamples, audio.channels[ch]);
        }
    }
}

void FuzzBoxProcessor::applyToneAndAnalysis (const ChunkAudio& audio) noexcept
{
    const auto numSamples = audio.numSamples;

    // The targets are set before the ramps are taken below, so a moved knob is heard from this
    // chunk on.
    toneSmoothed.setTargetValue (toneValue->load());
    fuzzSmoothed.setTargetValue (fuzzValue->load());
    volumeSmoothed.setTargetValue (volumeGain (volumeValue->load()));
    mixSmoothed.setTargetValue (mixValue->load());
    const auto autoGainOn = isOn (autoGainValue);
    autoGainSmoothed.setTargetValue (autoGainOn ? 1.0f : 0.0f);

    // Edits of the input equaliser tell the auto gain to re-adapt quickly.
    if (takeInputEqEdit())
        autoGain.inputEqEdited (inputEq.isSwitchedOn());

    takeRamp (toneSmoothed, ramps.tone, numSamples);
    // Shapes the wet signal in place and also hands out the low and high gains it used, which the
    // auto gain needs below.
    toneControl.process (audio.channels, audio.numChannels, numSamples, ramps.tone.data(), toneLowGains.data(),
                         toneHighGains.data());

    // Follows the same knob as driveSmoothed but at the host's rate, one value per sample for the
    // auto gain.
    takeRamp (fuzzSmoothed, ramps.fuzz, numSamples);
    takeRamp (volumeSmoothed, ramps.volume, numSamples);
    takeRamp (mixSmoothed, ramps.mix, numSamples);

    // Holds pointers into the member buffers and the chunk; `wet` is the signal after fuzz and
    // tone, before the output equaliser.
    AutoGain::Signals signals;
    signals.cleanInput = cleanInputMono.data();
    signals.eqInput = eqInputMono.data();
    signals.fuzzInput = fuzzInputMono.data();
    signals.eqAmount = inputEqAmounts.data();
    signals.dry = dryBuffer.getArrayOfReadPointers();
    signals.wet = audio.channels;
    signals.numChannels = audio.numChannels;
    signals.numSamples = numSamples;

    AutoGain::Settings settings;
    settings.fuzz = ramps.fuzz.data();
    settings.lowGain = toneLowGains.data();
    settings.highGain = toneHighGains.data();
    settings.mix = ramps.mix.data();
    settings.volume = ramps.volume.data();
    // The type now running, not the one selected: during a fade-out the wet signal still comes
    // from the old circuit.
    settings.mode = activeMode;
    settings.inputEqActive = inputEq.isActive();
    // The call is made with the auto gain off too, because the final mix reads autoGains and
    // mixCorrections in every chunk.
    settings.enabled = autoGainOn;

    autoGain.process (signals, settings, autoGains.data(), mixCorrections.data());
}

// Reports whether the input equaliser's sound was edited since the last call, and remembers the
// new settings, so an edit is reported once.
bool FuzzBoxProcessor::takeInputEqEdit() noexcept
{
    const auto now = inputEq.currentSettings();
    auto& last = inputEqParamCache;
    auto edited = false;

    // The loop does not stop at the first difference: a setting left out of the cache would count
    // as another edit in the next chunk.
    for (const auto setting : { &ThreeBandEq::Settings::lowGain, &ThreeBandEq::Settings::lowFreq,
                                &ThreeBandEq::Settings::midGain, &ThreeBandEq::Settings::midFreq,
                                &ThreeBandEq::Settings::highGain, &ThreeBandEq::Settings::highFreq,
                                &ThreeBandEq::Settings::level })
        if (takeIfChanged (now.*setting, last.*setting))
            edited = true;

    // The cache is updated first, even when the mid gain makes the width inaudible; with the two
    // tests swapped, an old width change would be reported as soon as the gain was raised.
    if (takeIfChanged (now.midQ, last.midQ) && ThreeBandEq::isAudibleGain (now.midGain))
        edited = true;

    return edited;
}

void FuzzBoxProcessor::applyOutputEqAndMix (const ChunkAudio& audio) noexcept
{
    const auto numSamples = audio.numSamples;
    // The buffer applyInputEq() used; its content is no longer needed at this point.
    auto* const* equalised = equalisedBuffer.getArrayOfWritePointers();

    outputEq.update();
    bypassSmoothed.setTargetValue (isOn (bypassValue) ? 1.0f : 0.0f);

    // The ramps are taken once per chunk, before the channel loop, so both channels get the same
    // gains and the ramps advance by the chunk's length.
    takeRamp (modeFade, ramps.fade, numSamples);
    takeRamp (autoGainSmoothed, ramps.autoGain, numSamples);
    takeRamp (bypassSmoothed, ramps.bypass, numSamples);

    outputEq.processBlock (audio.channels, equalised, audio.numChannels, numSamples, outputEqAmounts.data());

    for (int ch = 0; ch < audio.numChannels; ++ch)
    {
        auto* samples = audio.channels[ch];
        const auto* dry = dryBuffer.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto n = (size_t) i;
            const auto wet = ThreeBandEq::switched (samples[i], equalised[ch][i], outputEqAmounts[n]);
            const auto mix = ramps.mix[n];
            // The fade scales the wet part alone, so the dry part goes on sounding while the
            // circuits are switched.
            const auto wetGain = ramps.fade[n] * (ramps.volume[n] * autoGains[n] * mix);
            // With the auto gain off the ramp is 0 and the factor is 1, which leaves the mix as it
            // is.
            const auto mixFactor = 1.0f + mixCorrections[n] * ramps.autoGain[n];
            // With mix 0.5, dry 0.2, wet 0.4 and the other gains at 1, this gives 0.1 + 0.2 = 0.3.
            const auto out = ((1.0f - mix) * dry[i] + wetGain * wet) * mixFactor * gateGains[n];
            // The bypass ramp leads to the dry signal, which is delayed like the wet one, so the
            // switch causes no jump in time. At 1 the gate, the volume and the mix have no effect.
            samples[i] = out + (dry[i] - out) * ramps.bypass[n];
        }
    }
}

void FuzzBoxProcessor::switchCircuits (int type, int factor) noexcept
{
    // The change waits for complete silence. With chunks of 128 at 48 kHz, the fade of about 384
    // samples ends in the third chunk, and the switch follows it.
    if ((type != activeMode || factor != oversamplingFactor || latencyToReach != reportedLatency)
        && modeFade.getCurrentValue() <= 0.0f)
    {
        // Set first, because activateFactor() prepares the circuits for activeMode.
        activeMode = type;

        if (factor != oversamplingFactor)
            activateFactor (factor);
        else
            for (auto& circuit : fuzzCircuits)
                circuit.prepare (activeMode, oversampledRate);

        // The host is not told here; reportLatency() did that when the quality was set.
        reportedLatency = latencyToReach;
        wetPadding.setDelay (OversamplingQuality::paddingFor (oversamplingFactor, reportedLatency));
        // Drops the old circuit's samples, which would otherwise come out as the wet path fades in
        // again.
        wetPadding.reset();
        modeFade.setTargetValue (1.0f);
    }
}

// The host's offline flag is read along with the settings, so a change to or from offline
// rendering can alter the factor between two chunks, and the fade covers it.
int FuzzBoxProcessor::selectedFactor (int type) const noexcept
{
    const auto level = OversamplingQuality::levelInEffect (realTimeQuality.load(), offlineQuality.load(), isNonRealtime());
    return OversamplingQuality::factorFor (level, type, sampleRateInUse);
}

// Expects a factor allocate() made an oversampler for. selectedFactor() keeps to that, as no level
// and type need more than Level::highest with type 0.
void FuzzBoxProcessor::activateFactor (int factor) noexcept
{
    const auto stages = Oversampler::stagesForFactor (factor);
    oversampler = oversamplers[stages].get();
    fastOversampler = &fastOversamplers[stages];
    // This oversampler may hold audio from the last time its factor was in use.
    oversampler->reset();
    fastOversampler->reset();
    oversamplingFactor = factor;
    oversampledRate = oversamplingFactor * sampleRateInUse;

    for (auto& circuit : fuzzCircuits)
        circuit.prepare (activeMode, oversampledRate);

    // The drive ramp counts oversampled samples: it keeps its place, at the new rate.
    const auto drive = driveSmoothed.getCurrentValue();
    // Both values are saved first because reset() jumps to the target. A drive at 0.3 on its way
    // to 0.8 goes on from 0.3, with a full ramp time ahead.
    const auto target = driveSmoothed.getTargetValue();
    driveSmoothed.reset (oversampledRate, driveRampSeconds);
    driveSmoothed.setCurrentAndTargetValue (drive);
    driveSmoothed.setTargetValue (target);
}

// Uses the rate the audio path was prepared for, while reportLatency() asks for the host's rate,
// as it may run before any preparation.
int FuzzBoxProcessor::selectedLatency() const noexcept
{
    return OversamplingQuality::latencyFor (realTimeQuality.load(), offlineQuality.load(), sampleRateInUse);
}

void FuzzBoxProcessor::reportLatency()
{
    const auto rate = getSampleRate();
    setLatencySamples (OversamplingQuality::latencyFor (realTimeQuality.load(), offlineQuality.load(),
                                                        rate > 0.0 ? rate : rateBeforePrepare));
}

void FuzzBoxProcessor::setRealTimeQuality (OversamplingQuality::RealTime quality)
{
    // Stored before reportLatency(), which reads it back. The audio path notices the change at its
    // next chunk and starts the fade.
    realTimeQuality.store (quality);
    reportLatency();
}

void FuzzBoxProcessor::setOfflineQuality (OversamplingQuality::Offline quality)
{
    offlineQuality.store (quality);
    reportLatency();
}

// The factor a level would run at for the fuzz type now set, whether or not that level is in
// effect.
int FuzzBoxProcessor::getOversamplingFactor (OversamplingQuality::Level level) const noexcept
{
    const auto rate = getSampleRate();
    return OversamplingQuality::factorFor (level, (int) modeValue.peek (0.0f), rate > 0.0 ? rate : rateBeforePrepare);
}

double FuzzBoxProcessor::getTailLengthSeconds() const { return 0.0; }
bool FuzzBoxProcessor::acceptsMidi() const { return false; }
bool FuzzBoxProcessor::producesMidi() const { return false; }
bool FuzzBoxProcessor::isMidiEffect() const { return false; }

// FactoryPresets compares its parameters with this pointer to leave the bypass out of a preset.
juce::AudioProcessorParameter* FuzzBoxProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* FuzzBoxProcessor::createEditor()
{
    return new FuzzBoxEditor (*this);
}

bool FuzzBoxProcessor::hasEditor() const { return true; }

// One unnamed program, since some hosts cope badly with none; the factory presets are set as
// parameter changes instead.
int FuzzBoxProcessor::getNumPrograms() { return 1; }
int FuzzBoxProcessor::getCurrentProgram() { return 0; }
void FuzzBoxProcessor::setCurrentProgram (int) {}
const juce::String FuzzBoxProcessor::getProgramName (int) { return {}; }
void FuzzBoxProcessor::changeProgramName (int, const juce::String&) {}

void FuzzBoxProcessor::setStateProperty (const juce::Identifier& name, const juce::var& value)
{
    // getStateInformation() may be reading the same tree on another thread.
    const juce::ScopedLock lock (stateLock);
    apvts.state.setProperty (name, value, nullptr);
}

juce::var FuzzBoxProcessor::getStateProperty (const juce::Identifier& name, const juce::var& fallback) const
{
    const juce::ScopedLock lock (stateLock);
    return apvts.state.getProperty (name, fallback);
}

void FuzzBoxProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);

    // The quality lives in the two atomics, and is written only into the saved copy.
    StateIO::save (apvts, destData, [this] (juce::ValueTree& copy)
    {
        OversamplingQuality::write (copy, realTimeQuality.load());
        OversamplingQuality::write (copy, offlineQuality.load());
    });
}

void FuzzBoxProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // JUCE's interface has no return value here, so whether the block was accepted is known only
    // to direct callers of restoreState().
    restoreState (data, sizeInBytes);
}

bool FuzzBoxProcessor::restoreState (const void* data, int sizeInBytes)
{
    {
        const juce::ScopedLock lock (stateLock);

        // The quality is taken out of the restored tree (a value that means nothing is the
        // default) before it becomes the parameter state. A factory preset's block is not
        // asked, and the quality stays as it is, whatever the editor sets meanwhile.
        const auto restored = StateIO::restore (apvts, data, sizeInBytes, [this] (juce::ValueTree& tree)
        {
            realTimeQuality.store (OversamplingQuality::readRealTime (tree));
            offlineQuality.store (OversamplingQuality::readOffline (tree));
            OversamplingQuality::clear (tree);
        });

        if (! restored)
            return false;
    }

    // Outside the lock: a host may deactivate and activate the plug-in inside this call, and
    // a save on another thread need not wait for that.
    reportLatency();
    return true;
}

bool FuzzBoxProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    // Input and output must match, mono or stereo, because the processing works in place on the
    // same channels.
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FuzzBoxProcessor();
}
