#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/AutoGain.h"
#include "dsp/FuzzCircuit.h"
#include "dsp/NoiseGate.h"
#include "dsp/Oversampler4x.h"
#include "dsp/ThreeBandEq.h"
#include "dsp/ToneControl.h"
#include "plugin/FiniteParameterValue.h"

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
    // One chunk of at most chunkSize samples and at most two channels, in place.
    void processChunk (juce::AudioBuffer<float>& chunk);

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

    // "inLowGain", "inLowFreq", "inMidGain", "inMidFreq", "inHighGain", "inHighFreq", "inLevel", "inMidQ".
    FiniteParameterValue inputEqValues[8];
    FiniteParameterValue inputEqOnValue;

    // Block driver.
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    Oversampler4x fastOversampler;          // the same filters, both channels side by side
    int chunkSize = 0;
    int numChannelsToProcess = 0;
    int reportedLatency = 0;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> dryDelay { 1024 };
    juce::AudioBuffer<float> dryBuffer;
    double oversampledRate = 0.0;
    FuzzCircuit fuzzCircuits[2];
    int activeMode = 0;
    std::vector<float> cleanInputMono;
    std::vector<float> eqInputMono;
    std::vector<float> inputEqAmounts;
    std::vector<float> fuzzInputMono;
    std::vector<float> gateGains;
    juce::AudioBuffer<float> equalisedBuffer; // an equaliser's output before its on/off crossfade
    std::vector<float> outputEqAmounts;
    std::vector<float> mixAmounts;          // per sample of a chunk, for the final mix
    std::vector<float> wetGains;
    std::vector<float> mixFactors;
    std::vector<float> bypassAmounts;
    float inputEqParamCache[8] {};
    std::vector<float> driveGains;          // drive gain per oversampled sample of a chunk
    bool referenceArithmetic = false;

    // Parameter ramps, linear.
    juce::SmoothedValue<float> driveSmoothed;
    juce::SmoothedValue<float> fuzzSmoothed;
    juce::SmoothedValue<float> toneSmoothed;
    juce::SmoothedValue<float> volumeSmoothed;
    juce::SmoothedValue<float> mixSmoothed;
    juce::SmoothedValue<float> bypassSmoothed;
    juce::SmoothedValue<float> modeFade;
    juce::SmoothedValue<float> autoGainSmoothed;

    // Chain stages.
    NoiseGate noiseGate;
    ToneControl toneControl;
    AutoGain autoGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FuzzBoxProcessor)
};
