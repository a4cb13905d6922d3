# The plug-in's own sources, one list per area. Keep each list sorted.

set(VELMORANT_PLUGIN_SOURCES
    Source/plugin/Parameters.cpp
    Source/plugin/Parameters.h
    Source/plugin/ParameterFormats.cpp
    Source/plugin/ParameterFormats.h
    Source/plugin/PluginProcessor.cpp
    Source/plugin/PluginProcessor.h
    Source/plugin/StateIO.cpp
    Source/plugin/StateIO.h
)

set(VELMORANT_DSP_SOURCES
    Source/dsp/AutoGain.cpp
    Source/dsp/AutoGain.h
    Source/dsp/AutoGainController.cpp
    Source/dsp/AutoGainController.h
    Source/dsp/BandEnergies.h
    Source/dsp/EqBiquad.cpp
    Source/dsp/EqBiquad.h
    Source/dsp/EqDesign.cpp
    Source/dsp/EqDesign.h
    Source/dsp/EqGlide.cpp
    Source/dsp/EqGlide.h
    Source/dsp/EqParameterIds.h
    Source/dsp/Float4.h
    Source/dsp/FuzzCircuit.cpp
    Source/dsp/FuzzCircuit.h
    Source/dsp/KWeighting.cpp
    Source/dsp/KWeighting.h
    Source/dsp/LoudnessModel.cpp
    Source/dsp/LoudnessModel.h
    Source/dsp/ModelVoice.cpp
    Source/dsp/ModelVoice.h
    Source/dsp/NoiseGate.cpp
    Source/dsp/NoiseGate.h
    Source/dsp/Oversampler4x.cpp
    Source/dsp/Oversampler4x.h
    Source/dsp/SwitchValue.h
    Source/dsp/ThreeBandEq.cpp
    Source/dsp/ThreeBandEq.h
    Source/dsp/ToneControl.cpp
    Source/dsp/ToneControl.h
    Source/dsp/VectorMath.h
)

set(VELMORANT_GUI_SOURCES
    Source/gui/CleanLookAndFeel.cpp
    Source/gui/CleanLookAndFeel.h
    Source/gui/FuzzBoxView.cpp
    Source/gui/FuzzBoxView.h
    Source/gui/GuiConstants.h
    Source/gui/PillSwitch.cpp
    Source/gui/PillSwitch.h
    Source/gui/PluginEditor.cpp
    Source/gui/PluginEditor.h
    Source/gui/components/BypassButton.cpp
    Source/gui/components/BypassButton.h
    Source/gui/components/EqPanel.cpp
    Source/gui/components/EqPanel.h
    Source/gui/components/EqSwitch.cpp
    Source/gui/components/EqSwitch.h
    Source/gui/components/Knob.cpp
    Source/gui/components/Knob.h
    Source/gui/components/LevelMeter.cpp
    Source/gui/components/LevelMeter.h
    Source/gui/components/LogoButton.cpp
    Source/gui/components/LogoButton.h
    Source/gui/components/ModeSwitch.cpp
    Source/gui/components/ModeSwitch.h
    Source/gui/components/PlainLink.cpp
    Source/gui/components/PlainLink.h
    Source/gui/components/ResetButton.cpp
    Source/gui/components/ResetButton.h
    Source/gui/components/SideTab.cpp
    Source/gui/components/SideTab.h
    Source/gui/components/ValueBox.cpp
    Source/gui/components/ValueBox.h
)

list(TRANSFORM VELMORANT_PLUGIN_SOURCES PREPEND "${VELMORANT_ROOT}/")
list(TRANSFORM VELMORANT_DSP_SOURCES PREPEND "${VELMORANT_ROOT}/")
list(TRANSFORM VELMORANT_GUI_SOURCES PREPEND "${VELMORANT_ROOT}/")
