#include "PluginProcessor.h"

#include "Parameters.h"
#include "StateIO.h"
#include "gui/PluginEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double driveRampSeconds = 0.03;
    constexpr double fuzzRampSeconds = 0.03;
    constexpr double toneRampSeconds = 0.02;
    constexpr double volumeRampSeconds = 0.03;
    constexpr double mixRampSeconds = 0.03;
    constexpr double bypassRampSeconds = 0.02;
    constexpr double modeFadeSeconds = 0.008;
    constexpr double autoGainRampSeconds = 0.05;

    // Host samples beyond this magnitude are treated as garbage and silenced.
    constexpr float runawayLimit = 64.0f;

    bool isOn (const FiniteParameterValue& value) noexcept
    {
        return value.load() > 0.5f;
    }

    float volumeGain (float volumeDb) noexcept
    {
        return juce::Decibels::decibelsToGain (volumeDb);
    }

    // Mono mix of the two channels (channel 0 alone for one channel).
    float monoMix (const float* values, int numChannels) noexcept
    {
        return numChannels > 1 ? (values[0] + 0.7f * values[1]) / 1.7f : values[0];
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

    // 4x in two half-band polyphase IIR stages, maximum quality, fractional latency.
    std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (int numChannels)
    {
        return std::make_unique<juce::dsp::Oversampling<float>> (
            (size_t) numChannels, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    }

    // The oversampler's delay in whole samples: the latency the host is told and the dry
    // path's delay. It comes from the filters alone, whatever the rate or channel count.
    int wholeSampleLatency (const juce::dsp::Oversampling<float>& oversampler) noexcept
    {
        return (int) std::round (oversampler.getLatencyInSamples());
    }

    void sanitise (juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);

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

    const char* inputEqSuffixes[8] { ParamIds::lowGain, ParamIds::lowFreq, ParamIds::midGain, ParamIds::midFreq,
                                     ParamIds::highGain, ParamIds::highFreq, ParamIds::level, ParamIds::midQ };

    for (int i = 0; i < 8; ++i)
        inputEqValues[i] = apvts.getRawParameterValue (juce::String (ParamIds::inPrefix) + inputEqSuffixes[i]);

    inputEqOnValue = apvts.getRawParameterValue (ParamIds::inEqOn);

    inputEq.attach (apvts, ParamIds::inPrefix);
    outputEq.attach (apvts, ParamIds::outPrefix);

    // Hosts may ask for the latency before the first prepareToPlay.
    setLatencySamples (wholeSampleLatency (*makeOversampler (1)));
}

FuzzBoxProcessor::~FuzzBoxProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout FuzzBoxProcessor::createLayout()
{
    return Parameters::createLayout();
}

const juce::String FuzzBoxProcessor::getName() const { return "Velmorant Fuzz"; }

void FuzzBoxProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    numChannelsToProcess = getTotalNumOutputChannels() >= 2 ? 2 : 1;
    chunkSize = samplesPerBlock >= 2 ? samplesPerBlock : 1;

    oversampler = makeOversampler (numChannelsToProcess);
    oversampler->initProcessing ((size_t) chunkSize);
    fastOversampler.prepare (numChannelsToProcess, chunkSize);

    reportedLatency = wholeSampleLatency (*oversampler);
    setLatencySamples (reportedLatency);

    // A whole-sample delay: the Thiran all-pass degenerates to a pure delay.
    dryDelay.prepare ({ sampleRate, (juce::uint32) chunkSize, (juce::uint32) numChannelsToProcess });
    dryDelay.setDelay ((float) reportedLatency);
    dryDelay.reset();

    oversampledRate = 4.0 * sampleRate;

    toneControl.prepare (sampleRate);

    toneSmoothed.reset (sampleRate, toneRampSeconds);
    toneSmoothed.setCurrentAndTargetValue (toneValue->load());
    fuzzSmoothed.reset (sampleRate, fuzzRampSeconds);
    fuzzSmoothed.setCurrentAndTargetValue (fuzzValue->load());

    for (int i = 0; i < 8; ++i)
        inputEqParamCache[i] = inputEqValues[i]->load();

    activeMode = (int) modeValue->load();
    fuzzCircuits[0].prepare (activeMode, oversampledRate);
    fuzzCircuits[1].prepare (activeMode, oversampledRate);

    modeFade.reset (sampleRate, modeFadeSeconds);
    modeFade.setCurrentAndTargetValue (1.0f);

    driveSmoothed.reset (oversampledRate, driveRampSeconds);
    driveSmoothed.setCurrentAndTargetValue (fuzzValue->load());
    volumeSmoothed.reset (sampleRate, volumeRampSeconds);
    volumeSmoothed.setCurrentAndTargetValue (volumeGain (volumeValue->load()));
    mixSmoothed.reset (sampleRate, mixRampSeconds);
    mixSmoothed.setCurrentAndTargetValue (mixValue->load());

    dryBuffer.setSize (numChannelsToProcess, chunkSize);

    cleanInputMono.assign ((size_t) chunkSize, 0.0f);
    eqInputMono.assign ((size_t) chunkSize, 0.0f);
    inputEqAmounts.assign ((size_t) chunkSize, 0.0f);
    fuzzInputMono.assign ((size_t) chunkSize, 0.0f);
    gateGains.assign ((size_t) chunkSize, 1.0f);
    equalisedBuffer.setSize (numChannelsToProcess, chunkSize);
    outputEqAmounts.assign ((size_t) chunkSize, 0.0f);
    mixAmounts.assign ((size_t) chunkSize, 0.0f);
    wetGains.assign ((size_t) chunkSize, 0.0f);
    mixFactors.assign ((size_t) chunkSize, 0.0f);
    bypassAmounts.assign ((size_t) chunkSize, 0.0f);
    driveGains.assign ((size_t) chunkSize * 4, 0.0f);

    noiseGate.reset (sampleRate, gateValue->load(), gateReleaseValue->load(), gateFloorValue->load());

    inputEq.prepare (sampleRate);
    outputEq.prepare (sampleRate);

    bypassSmoothed.reset (sampleRate, bypassRampSeconds);
    bypassSmoothed.setCurrentAndTargetValue (isOn (bypassValue) ? 1.0f : 0.0f);

    autoGain.reset (sampleRate);

    autoGainSmoothed.reset (sampleRate, autoGainRampSeconds);
    autoGainSmoothed.setCurrentAndTargetValue (isOn (autoGainValue) ? 1.0f : 0.0f);
}

void FuzzBoxProcessor::releaseResources() {}

void FuzzBoxProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (oversampler == nullptr || chunkSize <= 0)
        return;

    sanitise (buffer);

    const auto n = std::min (buffer.getNumChannels(), numChannelsToProcess);

    if (n <= 0)
        return;

    const auto numSamples = buffer.getNumSamples();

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
    juce::ScopedNoDenormals noDenormals;

    const auto c = std::min (chunk.getNumChannels(), 2);
    const auto numSamples = chunk.getNumSamples();
    float* samples[2] { chunk.getWritePointer (0), c > 1 ? chunk.getWritePointer (1) : nullptr };

    feedMeters (inputPeaks, chunk, c);

    // Noise gate, detecting on the input as it came in.
    noiseGate.setParameters (gateValue->load(), gateReleaseValue->load(), gateFloorValue->load());

    for (int i = 0; i < numSamples; ++i)
    {
        auto level = 0.0f;

        for (int ch = 0; ch < c; ++ch)
            level = std::max (level, std::abs (samples[ch][i]));

        gateGains[(size_t) i] = noiseGate.processSample (level);
    }

    // Dry path: the unprocessed input, as late as the oversampler makes the wet path.
    for (int ch = 0; ch < c; ++ch)
    {
        auto* dry = dryBuffer.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            dryDelay.pushSample (ch, samples[ch][i]);
            dry[i] = dryDelay.popSample (ch);
        }
    }

    driveSmoothed.setTargetValue (fuzzValue->load());
    volumeSmoothed.setTargetValue (volumeGain (volumeValue->load()));
    mixSmoothed.setTargetValue (mixValue->load());

    // Input equaliser, crossfaded by its on/off amount.
    float* equalised[2] { equalisedBuffer.getWritePointer (0), c > 1 ? equalisedBuffer.getWritePointer (1) : nullptr };
    inputEq.update();
    inputEq.processBlock (samples, equalised, c, numSamples, inputEqAmounts.data());

    for (int i = 0; i < numSamples; ++i)
    {
        const auto amount = inputEqAmounts[(size_t) i];
        float clean[2] {};
        float eqFrame[2] {};

        for (int ch = 0; ch < c; ++ch)
        {
            const auto x = samples[ch][i];
            const auto y = equalised[ch][i];
            clean[ch] = x;
            eqFrame[ch] = y;
            samples[ch][i] = amount >= 1.0f ? y : (amount <= 0.0f ? x : x + (y - x) * amount);
        }

        cleanInputMono[(size_t) i] = monoMix (clean, c);
        eqInputMono[(size_t) i] = monoMix (eqFrame, c);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float frame[2] { samples[0][i], c > 1 ? samples[1][i] : 0.0f };
        fuzzInputMono[(size_t) i] = monoMix (frame, c);
    }

    // Fuzz at four times the sample rate, with the drive gliding per oversampled sample.
    {
        const auto numOversampled = 4 * numSamples;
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

        if (referenceArithmetic)
        {
            // JUCE's oversampler and one circuit evaluation at a time.
            juce::dsp::AudioBlock<float> block (chunk.getArrayOfWritePointers(), (size_t) c, (size_t) numSamples);
            auto oversampled = oversampler->processSamplesUp (block);
            float* up[2] { oversampled.getChannelPointer (0), c > 1 ? oversampled.getChannelPointer (1) : nullptr };

            for (int j = 0; j < numOversampled; ++j)
                for (int ch = 0; ch < c; ++ch)
                    up[ch][j] = fuzzCircuits[ch].process (up[ch][j], driveGains[(size_t) j]);

            oversampler->processSamplesDown (block);
        }
        else
        {
            // The same filters and circuits with both channels side by side, the
            // shaping functions four values at a time.
            fastOversampler.processUp (samples, c, numSamples);
            float* up[2] { fastOversampler.getOversampledChannel (0), fastOversampler.getOversampledChannel (1) };
            FuzzCircuit* circuits[2] { &fuzzCircuits[0], &fuzzCircuits[1] };
            const float* drives[2] { driveGains.data(), driveGains.data() };
            FuzzCircuit::processBlock (circuits, up, drives, c, numOversampled);
            fastOversampler.processDown (samples, c, numSamples);
        }
    }

    toneSmoothed.setTargetValue (toneValue->load());
    fuzzSmoothed.setTargetValue (fuzzValue->load());
    const auto autoGainOn = isOn (autoGainValue);
    autoGainSmoothed.setTargetValue (autoGainOn ? 1.0f : 0.0f);

    // Edits of the input equaliser tell the auto gain to re-adapt quickly.
    {
        auto edited = false;

        for (int k = 0; k < 7; ++k)
        {
            const auto value = inputEqValues[k]->load();

            if (value != inputEqParamCache[k])
            {
                inputEqParamCache[k] = value;
                edited = true;
            }
        }

        const auto midQ = inputEqValues[7]->load();

        if (midQ != inputEqParamCache[7])
        {
            inputEqParamCache[7] = midQ;

            if (std::abs (inputEqValues[2]->load()) >= 0.05f)
                edited = true;
        }

        if (edited)
            autoGain.inputEqEdited (isOn (inputEqOnValue));
    }

    auto inputEqActive = false;

    for (const auto& glide : inputEq.gainGlides)
        inputEqActive = inputEqActive || glide.moving || std::abs (glide.raw) >= 0.05f;

    inputEqActive = inputEqActive || inputEq.levelGlide.moving || std::abs (inputEq.levelGlide.raw) >= 0.05f;

    const auto selectedMode = (int) modeValue->load();
    modeFade.setTargetValue (selectedMode == activeMode ? 1.0f : 0.0f);

    bypassSmoothed.setTargetValue (isOn (bypassValue) ? 1.0f : 0.0f);

    auto lastTone = -1.0f;

    // Tone and auto gain per sample; the wet signal replaces the chunk's samples.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto volume = volumeSmoothed.getNextValue();
        const auto mix = mixSmoothed.getNextValue();
        const auto fade = modeFade.getNextValue();
        const auto autoGainAmount = autoGainSmoothed.getNextValue();
        const auto fuzz = fuzzSmoothed.getNextValue();
        const auto tone = toneSmoothed.getNextValue();

        if (tone != lastTone)
        {
            lastTone = tone;
            toneControl.setTone (tone);
        }

        float wet[2] {};
        float dry[2] {};

        for (int ch = 0; ch < c; ++ch)
        {
            wet[ch] = toneControl.processSample (ch, samples[ch][i]);
            dry[ch] = dryBuffer.getSample (ch, i);
            samples[ch][i] = wet[ch];
        }

        AutoGain::SampleInput analysis;
        analysis.cleanInput = cleanInputMono[(size_t) i];
        analysis.eqInput = eqInputMono[(size_t) i];
        analysis.eqAmount = inputEqAmounts[(size_t) i];
        analysis.fuzzInput = fuzzInputMono[(size_t) i];
        analysis.inputEqActive = inputEqActive;
        analysis.dry = dry;
        analysis.wet = wet;
        analysis.numChannels = c;
        analysis.fuzz = fuzz;
        analysis.lowGain = toneControl.getLowGain();
        analysis.highGain = toneControl.getHighGain();
        analysis.mode = activeMode;
        analysis.mix = mix;
        analysis.volume = volume;
        analysis.enabled = autoGainOn;
        const auto levelling = autoGain.processSample (analysis);

        mixAmounts[(size_t) i] = mix;
        wetGains[(size_t) i] = fade * (volume * levelling.gain * mix);
        mixFactors[(size_t) i] = 1.0f + levelling.mixCorrection * autoGainAmount;
        bypassAmounts[(size_t) i] = bypassSmoothed.getNextValue();
    }

    // Output equaliser on the wet signal, then dry/wet mix, gate and bypass.
    outputEq.update();
    outputEq.processBlock (samples, equalised, c, numSamples, outputEqAmounts.data());

    for (int ch = 0; ch < c; ++ch)
    {
        const auto* dry = dryBuffer.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto wet = samples[ch][i];
            const auto outputAmount = outputEqAmounts[(size_t) i];
            const auto y = outputAmount >= 1.0f ? equalised[ch][i]
                                                : (outputAmount > 0.0f ? wet + (equalised[ch][i] - wet) * outputAmount
                                                                       : wet);
            const auto mix = mixAmounts[(size_t) i];
            const auto out = ((1.0f - mix) * dry[i] + wetGains[(size_t) i] * y) * mixFactors[(size_t) i]
                             * gateGains[(size_t) i];
            samples[ch][i] = out + (dry[i] - out) * bypassAmounts[(size_t) i];
        }
    }

    // The model voices' queued samples, so that the model is complete between chunks.
    autoGain.model.flush();

    feedMeters (outputPeaks, chunk, c);

    // A new fuzz type takes over once the wet path has faded out.
    if (selectedMode != activeMode && modeFade.getCurrentValue() <= 0.0f)
    {
        activeMode = selectedMode;
        fuzzCircuits[0].prepare (activeMode, oversampledRate);
        fuzzCircuits[1].prepare (activeMode, oversampledRate);
        modeFade.setTargetValue (1.0f);
    }
}

double FuzzBoxProcessor::getTailLengthSeconds() const { return 0.0; }
bool FuzzBoxProcessor::acceptsMidi() const { return false; }
bool FuzzBoxProcessor::producesMidi() const { return false; }
bool FuzzBoxProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* FuzzBoxProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* FuzzBoxProcessor::createEditor()
{
    return new FuzzBoxEditor (*this);
}

bool FuzzBoxProcessor::hasEditor() const { return true; }

int FuzzBoxProcessor::getNumPrograms() { return 1; }
int FuzzBoxProcessor::getCurrentProgram() { return 0; }
void FuzzBoxProcessor::setCurrentProgram (int) {}
const juce::String FuzzBoxProcessor::getProgramName (int) { return {}; }
void FuzzBoxProcessor::changeProgramName (int, const juce::String&) {}

void FuzzBoxProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateIO::save (apvts, destData);
}

void FuzzBoxProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    StateIO::restore (apvts, data, sizeInBytes);
}

bool FuzzBoxProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FuzzBoxProcessor();
}
