# A second LV2 host, not JUCE: lilv loads the built bundle, reads its Turtle and talks to it
# with patch messages, as the LV2 hosts musicians use do. The main build runs it on the
# release bundle; the AddressSanitizer tree (VELMORANT_BUILD_FUZZERS) on a bundle built with
# AddressSanitizer and UndefinedBehaviorSanitizer, so that every path the host drives through
# the LV2 wrapper and the plug-in is checked.

find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
include(GoogleTest)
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

# The factory presets' bundle, where the build writes it (not in the lean sanitizer builds).
if(TARGET VelmorantFuzz_Presets AND TARGET velmorant-render)
    target_sources(velmorant_lilv_tests PRIVATE "${VELMORANT_ROOT}/tests/lv2host/LilvPresetTests.cpp")
    set_source_files_properties("${VELMORANT_ROOT}/tests/lv2host/LilvPresetTests.cpp" PROPERTIES COMPILE_DEFINITIONS
        "VELMORANT_PRESETS_LV2=\"${VELMORANT_PRESETS_DIR}/LV2\";VELMORANT_PRESETS_TABLE=\"${VELMORANT_ROOT}/Resources/presets/factory-presets.txt\";VELMORANT_RENDER_BINARY=\"$<TARGET_FILE:velmorant-render>\"")
    add_dependencies(velmorant_lilv_tests VelmorantFuzz_Presets velmorant-render)
endif()

if(VELMORANT_BUILD_FUZZERS)
    # clang links the sanitizers' runtime into executables only: the bundle takes those symbols
    # from the host that loads it (the test, or JUCE's helper that writes the Turtle), so it may
    # leave them undefined, against JUCE's --no-undefined.
    target_link_options(VelmorantFuzz_LV2 PRIVATE "-Wl,-z,undefs")

    # A sanitizer report ends the run with an error, which fails the test.
    gtest_discover_tests(velmorant_lilv_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX "AddressSanitizer."
        PROPERTIES TIMEOUT 600
        ENVIRONMENT "${VELMORANT_HOST_TEST_SANITIZER_ENVIRONMENT}")
else()
    gtest_discover_tests(velmorant_lilv_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endif()
