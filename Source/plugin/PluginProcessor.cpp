#include "PluginProcessor.h"

#include "Parameters.h"
#include "StateIO.h"
#include "gui/PluginEditor.h"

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
}

FuzzBoxProcessor::~FuzzBoxProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout FuzzBoxProcessor::createLayout()
{
    return Parameters::createLayout();
}

const juce::String FuzzBoxProcessor::getName() const { return "Velmorant Fuzz"; }

void FuzzBoxProcessor::prepareToPlay (double, int) {}

void FuzzBoxProcessor::releaseResources() {}

void FuzzBoxProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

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
