# The signal-processing classes of Source/dsp as a library of their own, apart from
# the plug-in glue: velmorant_dsp.
#
# JUCE modules are INTERFACE libraries whose sources compile into every target that
# links them, so each binary must get every module exactly once. The DSP code uses a
# few JUCE classes (the parameter tree the equalisers attach to, decibel conversion,
# the oversampler's filter design) but carries no JUCE code of its own:
#   - velmorant_dsp is an object library compiled against the same JUCE headers,
#     include paths and definitions as the shared code;
#   - the shared code VelmorantFuzz archives its objects beside its own JUCE, so the
#     plug-in formats, tools, benchmarks and chain tests are linked as before;
#   - a binary without the plug-in (the DSP tests) links velmorant_dsp and
#     velmorant_juce_modules: the JUCE modules the DSP code needs compiled once more,
#     with the shared code's definitions, into a static library built only when such
#     a binary is. Every file of such a binary sees the same definitions, so JUCE's
#     classes look alike to all of them; a module left out would show as a link error.
# An object library rather than a static one: inside the plug-in, the DSP code needs
# JUCE symbols that live in the shared-code archive, which would make the two
# archives depend on each other at link time.

add_library(velmorant_dsp OBJECT ${VELMORANT_DSP_SOURCES})
target_include_directories(velmorant_dsp PUBLIC "${VELMORANT_ROOT}/Source")
velmorant_use_juce_configuration(velmorant_dsp)
target_link_libraries(velmorant_dsp PRIVATE juce::juce_recommended_config_flags velmorant_warnings)

target_sources(VelmorantFuzz PRIVATE $<TARGET_OBJECTS:velmorant_dsp>)

# Compiled as the shared code is: inside a plug-in binary no symbol of ours is exported.
foreach(property CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN)
    get_target_property(value VelmorantFuzz ${property})
    if(value)
        set_target_properties(velmorant_dsp PROPERTIES ${property} "${value}")
    endif()
endforeach()

add_library(velmorant_juce_modules STATIC EXCLUDE_FROM_ALL)
velmorant_use_juce_configuration(velmorant_juce_modules)
target_link_libraries(velmorant_juce_modules
    PRIVATE
        juce::juce_audio_processors
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)
velmorant_link_system_libs(velmorant_juce_modules)

# velmorant_use_dsp(<target>): the DSP classes and JUCE, without the plug-in.
function(velmorant_use_dsp target)
    target_link_libraries(${target} PRIVATE velmorant_dsp velmorant_juce_modules)
    velmorant_use_juce_configuration(${target})
    velmorant_link_system_libs(${target})
endfunction()
