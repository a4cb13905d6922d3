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
    Source/dsp/FuzzCircuit.cpp
    Source/dsp/FuzzCircuit.h
    Source/dsp/NoiseGate.cpp
    Source/dsp/NoiseGate.h
    Source/dsp/ThreeBandEq.cpp
    Source/dsp/ThreeBandEq.h
    Source/dsp/ToneControl.cpp
    Source/dsp/ToneControl.h
)

set(VELMORANT_GUI_SOURCES
)

list(TRANSFORM VELMORANT_PLUGIN_SOURCES PREPEND "${VELMORANT_ROOT}/")
list(TRANSFORM VELMORANT_DSP_SOURCES PREPEND "${VELMORANT_ROOT}/")
list(TRANSFORM VELMORANT_GUI_SOURCES PREPEND "${VELMORANT_ROOT}/")
