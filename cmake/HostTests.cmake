# Host tests: a small host with JUCE's own VST3 and LV2 hosting loads the built bundles.
# It deliberately does not link the plug-in's code: it sees the plug-in only as a host does.

add_executable(velmorant_host_tests
    "${VELMORANT_ROOT}/tests/host/HostedPlugin.cpp"
    "${VELMORANT_ROOT}/tests/host/HostedPlugin.h"
    "${VELMORANT_ROOT}/tests/host/HostTests.cpp"
    "${VELMORANT_ROOT}/tests/support/TestMain.cpp")

target_compile_definitions(velmorant_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STANDALONE_APPLICATION=1)

# Only the loader needs the bundle paths; keeping them off the JUCE sources keeps those cached.
set_source_files_properties("${VELMORANT_ROOT}/tests/host/HostedPlugin.cpp" PROPERTIES COMPILE_DEFINITIONS
    "VELMORANT_VST3_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\";VELMORANT_LV2_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>\"")

target_include_directories(velmorant_host_tests PRIVATE "${VELMORANT_ROOT}/tests")

target_link_libraries(velmorant_host_tests PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_recommended_config_flags
    velmorant_warnings
    GTest::gtest)
velmorant_link_system_libs(velmorant_host_tests)

add_dependencies(velmorant_host_tests VelmorantFuzz_VST3 VelmorantFuzz_LV2)
gtest_discover_tests(velmorant_host_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
