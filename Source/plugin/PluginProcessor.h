#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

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

private:
    std::atomic<float>* fuzzValue = nullptr;
    std::atomic<float>* toneValue = nullptr;
    std::atomic<float>* gateValue = nullptr;
    std::atomic<float>* gateReleaseValue = nullptr;
    std::atomic<float>* gateFloorValue = nullptr;
    std::atomic<float>* volumeValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* autoGainValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    juce::RangedAudioParameter* bypassParameter = nullptr;
    std::atomic<float>* modeValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FuzzBoxProcessor)
};
