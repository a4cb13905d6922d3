# Host tests: a small host with JUCE's own VST3 and LV2 hosting loads the built bundles.
# It deliberately does not link the plug-in's code: it sees the plug-in only as a host does.

add_executable(velmorant_host_tests
    "${VELMORANT_ROOT}/tests/host/HostedPlugin.cpp"
    "${VELMORANT_ROOT}/tests/host/HostedPlugin.h"
    "${VELMORANT_ROOT}/tests/host/HostTests.cpp"
    "${VELMORANT_ROOT}/tests/support/HostXErrors.cpp"
    "${VELMORANT_ROOT}/tests/support/HostXErrors.h"
    "${VELMORANT_ROOT}/tests/support/TestMain.cpp")

target_compile_definitions(velmorant_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1)

# Only the loader needs the bundle paths, only the tests the output folder; keeping them
# off the JUCE sources keeps those cached.
set_source_files_properties("${VELMORANT_ROOT}/tests/host/HostedPlugin.cpp" PROPERTIES COMPILE_DEFINITIONS
    "VELMORANT_VST3_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\";VELMORANT_LV2_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>\"")
set_source_files_properties("${VELMORANT_ROOT}/tests/host/HostTests.cpp" PROPERTIES COMPILE_DEFINITIONS
    "VELMORANT_TEST_OUTPUT_DIR=\"${CMAKE_BINARY_DIR}/test-output\"")

target_include_directories(velmorant_host_tests PRIVATE "${VELMORANT_ROOT}/tests")

target_link_libraries(velmorant_host_tests PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_recommended_config_flags
    velmorant_warnings
    GTest::gtest
    X11)
velmorant_link_system_libs(velmorant_host_tests)

add_dependencies(velmorant_host_tests VelmorantFuzz_VST3 VelmorantFuzz_LV2)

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

gtest_discover_tests(velmorant_host_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)

# A second LV2 host, not JUCE: lilv loads the built bundle, reads its Turtle and talks to it
# with patch messages, as the LV2 hosts musicians use do.
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
add_executable(velmorant_lilv_tests
    "${VELMORANT_ROOT}/tests/lv2host/LilvHost.cpp"
    "${VELMORANT_ROOT}/tests/lv2host/LilvHost.h"
    "${VELMORANT_ROOT}/tests/lv2host/LilvHostTests.cpp")
target_include_directories(velmorant_lilv_tests PRIVATE "${VELMORANT_ROOT}/tests")
target_compile_features(velmorant_lilv_tests PRIVATE cxx_std_17)
target_compile_definitions(velmorant_lilv_tests PRIVATE
    VELMORANT_LV2_URI="${VELMORANT_LV2_URI}"
    "VELMORANT_LV2_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>\"")
target_link_libraries(velmorant_lilv_tests PRIVATE PkgConfig::LILV GTest::gtest GTest::gtest_main velmorant_warnings)
add_dependencies(velmorant_lilv_tests VelmorantFuzz_LV2)
gtest_discover_tests(velmorant_lilv_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
