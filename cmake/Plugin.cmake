# The plug-in: shared-code target VelmorantFuzz plus one target per format.

if(APPLE)
    set(VELMORANT_FORMATS AU VST3 Standalone)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(VELMORANT_FORMATS VST3 LV2 Standalone)
else()
    set(VELMORANT_FORMATS VST3 Standalone)
endif()

set(VELMORANT_LV2_URI "https://velmorant.example.org/plugins/fuzz")

juce_add_plugin(VelmorantFuzz
    PRODUCT_NAME "Velmorant Fuzz"
    VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "Velmorant"
    COMPANY_WEBSITE "https://velmorant.example.org"
    BUNDLE_ID "org.example.velmorant.fuzz"
    PLUGIN_MANUFACTURER_CODE Vlmt
    PLUGIN_CODE Vfzz
    AU_EXPORT_PREFIX Velmorant_FuzzAU
    AU_MAIN_TYPE kAudioUnitType_Effect
    VST3_CATEGORIES Fx Distortion
    LV2URI "${VELMORANT_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${VELMORANT_FORMATS})

juce_generate_juce_header(VelmorantFuzz)

# Embedded resources: the logo (when present), the editor's condensed face (made by
# scripts/make-ui-font.sh; licence in Resources/fonts/OFL.txt) and the factory presets' table.
set(VELMORANT_RESOURCES
    "${VELMORANT_ROOT}/Resources/fonts/VelmorantCondensedSemiBold.ttf"
    "${VELMORANT_ROOT}/Resources/presets/factory-presets.txt")
if(EXISTS "${VELMORANT_ROOT}/Resources/velmorant_logo_red.png")
    list(APPEND VELMORANT_RESOURCES "${VELMORANT_ROOT}/Resources/velmorant_logo_red.png")
endif()
juce_add_binary_data(VelmorantFuzzBinaryData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${VELMORANT_RESOURCES})
target_link_libraries(VelmorantFuzz PRIVATE VelmorantFuzzBinaryData)
# JUCE 7's rule regenerates the data only when the list of files changes: make it
# follow the files themselves, so that a rebuilt logo or face is picked up.
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_VelmorantFuzzBinaryData/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS ${VELMORANT_RESOURCES})

target_sources(VelmorantFuzz PRIVATE
    ${VELMORANT_PLUGIN_SOURCES}
    ${VELMORANT_GUI_SOURCES})

target_include_directories(VelmorantFuzz PUBLIC "${VELMORANT_ROOT}/Source")

target_compile_definitions(VelmorantFuzz
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JucePlugin_LV2URI="${VELMORANT_LV2_URI}"
        VELMORANT_DONATE_URL="${VELMORANT_DONATE_URL}"
        VELMORANT_DONATE_TEXT="${VELMORANT_DONATE_TEXT}")

# The plug-in's own code needs juce_audio_processors and juce_dsp; the standalone app
# and the tools add juce_audio_utils. Sanitizer builds compile only what the code needs.
if(VELMORANT_SANITIZER_BUILD)
    set(VELMORANT_SHARED_CODE_MODULES juce::juce_audio_processors juce::juce_dsp)
else()
    set(VELMORANT_SHARED_CODE_MODULES juce::juce_audio_utils juce::juce_dsp)
endif()

target_link_libraries(VelmorantFuzz
    PRIVATE
        ${VELMORANT_SHARED_CODE_MODULES}
    PUBLIC
        juce::juce_recommended_config_flags
        velmorant_warnings)

velmorant_link_system_libs(VelmorantFuzz)

# JUCE's include paths and definitions as the shared code compiles with them, for
# targets that compile against JUCE's headers but take JUCE's code from elsewhere.
function(velmorant_use_juce_configuration target)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:VelmorantFuzz,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:VelmorantFuzz,COMPILE_DEFINITIONS>)
    target_compile_features(${target} PRIVATE cxx_std_17)
endfunction()

# Targets that use the plug-in's code without being a plug-in format (tests,
# benchmarks, tools) get the shared code's include paths and definitions, so
# JUCE is compiled only once, into VelmorantFuzz.
function(velmorant_use_shared_code target)
    target_link_libraries(${target} PRIVATE VelmorantFuzz)
    velmorant_use_juce_configuration(${target})
    velmorant_link_system_libs(${target})
endfunction()

include("${VELMORANT_ROOT}/cmake/Dsp.cmake")

# CLAP, on Linux.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include("${VELMORANT_ROOT}/cmake/Clap.cmake")
endif()
