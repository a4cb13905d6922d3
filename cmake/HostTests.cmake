# Host tests: a small host with JUCE's own VST3 and LV2 hosting loads the built bundles.
# It deliberately does not link the plug-in's code: it sees the plug-in only as a host does.

# velmorant_add_host_program(<name> <sources...>): an executable with JUCE's VST3 and LV2
# hosting and the bundle loader. Every such executable compiles JUCE with the same settings,
# so the compiler cache serves all but the first.
function(velmorant_add_host_program name)
    add_executable(${name} ${ARGN}
        "${VELMORANT_ROOT}/tests/host/HostedPlugin.cpp"
        "${VELMORANT_ROOT}/tests/host/HostedPlugin.h")

    target_compile_definitions(${name} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_MODAL_LOOPS_PERMITTED=1)

    target_include_directories(${name} PRIVATE "${VELMORANT_ROOT}/tests")

    target_link_libraries(${name} PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_recommended_config_flags
        velmorant_warnings
        X11)
    velmorant_link_system_libs(${name})

    add_dependencies(${name} VelmorantFuzz_VST3 VelmorantFuzz_LV2)
endfunction()

# velmorant_add_host_test(<name> <sources...>): a host program that is a GoogleTest binary.
function(velmorant_add_host_test name)
    velmorant_add_host_program(${name} ${ARGN} "${VELMORANT_ROOT}/tests/support/TestMain.cpp")
    target_link_libraries(${name} PRIVATE GTest::gtest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# Only the loader needs the bundle paths and the plug-in's identity, only the tests the output
# folder; keeping them off the JUCE sources keeps those cached.
set_source_files_properties("${VELMORANT_ROOT}/tests/host/HostedPlugin.cpp" PROPERTIES COMPILE_DEFINITIONS
    "VELMORANT_LV2_URI=\"${VELMORANT_LV2_URI}\";VELMORANT_VST3_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\";VELMORANT_LV2_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>\"")
set_source_files_properties("${VELMORANT_ROOT}/tests/host/HostTests.cpp" PROPERTIES COMPILE_DEFINITIONS
    "VELMORANT_TEST_OUTPUT_DIR=\"${CMAKE_BINARY_DIR}/test-output\"")

velmorant_add_host_test(velmorant_host_tests
    "${VELMORANT_ROOT}/tests/host/HostTests.cpp"
    "${VELMORANT_ROOT}/tests/support/HostXErrors.cpp"
    "${VELMORANT_ROOT}/tests/support/HostXErrors.h")

# The factory presets' .vstpreset files, read against the table in the repository.
velmorant_add_host_test(velmorant_preset_file_tests "${VELMORANT_ROOT}/tests/host/PresetFileTests.cpp")
set_source_files_properties("${VELMORANT_ROOT}/tests/host/PresetFileTests.cpp" PROPERTIES COMPILE_DEFINITIONS
    "VELMORANT_PRESETS_TABLE=\"${VELMORANT_ROOT}/Resources/presets/factory-presets.txt\";VELMORANT_VST3_PRESETS=\"${VELMORANT_PRESETS_DIR}/VST3 Presets\"")
add_dependencies(velmorant_preset_file_tests VelmorantFuzz_Presets)

# Counts the allocations inside the plug-in binary while a host processes; it replaces the
# global allocation functions, so it gets a binary of its own.
velmorant_add_host_test(velmorant_hosted_allocation_tests
    "${VELMORANT_ROOT}/tests/host/HostedAllocationTests.cpp"
    "${VELMORANT_ROOT}/tests/host/PluginAllocationCounter.cpp"
    "${VELMORANT_ROOT}/tests/host/PluginAllocationCounter.h")
target_link_libraries(velmorant_hosted_allocation_tests PRIVATE ${CMAKE_DL_LIBS})

# The reference for bit-identical output: the plug-in's own processor, outside any host,
# rendering from the same saved block in each wrapper's order.
add_executable(velmorant-direct-render
    "${VELMORANT_ROOT}/tests/host/DirectRender.cpp"
    "${VELMORANT_ROOT}/tools/render/AudioFileIO.cpp"
    "${VELMORANT_ROOT}/tools/render/AudioFileIO.h"
    "${VELMORANT_ROOT}/tools/render/OfflineRenderer.cpp"
    "${VELMORANT_ROOT}/tools/render/OfflineRenderer.h")
velmorant_use_shared_code(velmorant-direct-render)
target_link_libraries(velmorant-direct-render PRIVATE velmorant_warnings)

set_property(SOURCE "${VELMORANT_ROOT}/tests/host/HostTests.cpp" APPEND PROPERTY COMPILE_DEFINITIONS
    "VELMORANT_DIRECT_RENDER=\"$<TARGET_FILE:velmorant-direct-render>\"")
add_dependencies(velmorant_host_tests velmorant-direct-render)

# A second LV2 host, not JUCE (also built in the AddressSanitizer tree).
include("${VELMORANT_ROOT}/cmake/LilvTests.cmake")

# The VST3 bundle through the VST3 interfaces alone (the SDK headers JUCE ships, no JUCE code):
# the parameter list as a host's own code reads it.
add_executable(velmorant_vst3_parameter_tests "${VELMORANT_ROOT}/tests/host/Vst3ParameterInfoTests.cpp")
target_include_directories(velmorant_vst3_parameter_tests SYSTEM PRIVATE
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
target_compile_features(velmorant_vst3_parameter_tests PRIVATE cxx_std_17)
target_compile_definitions(velmorant_vst3_parameter_tests PRIVATE
    "VELMORANT_VST3_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\"")
target_link_libraries(velmorant_vst3_parameter_tests PRIVATE GTest::gtest GTest::gtest_main velmorant_warnings ${CMAKE_DL_LIBS})
add_dependencies(velmorant_vst3_parameter_tests VelmorantFuzz_VST3)
gtest_discover_tests(velmorant_vst3_parameter_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)

# A CLAP host of our own on the .clap (also built in the AddressSanitizer tree).
include("${VELMORANT_ROOT}/cmake/ClapTests.cmake")
