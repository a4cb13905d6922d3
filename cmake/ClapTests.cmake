# A CLAP host of our own (tests/claphost, on the clap headers alone) loads the built .clap by
# path. The main build runs it on the release build and compares with the render tool; the
# AddressSanitizer tree (VELMORANT_BUILD_FUZZERS) on a .clap built with AddressSanitizer and
# UndefinedBehaviorSanitizer (and a render tool built with them), where the test of Qtractor's
# scanner is skipped.

find_package(GTest REQUIRED)
find_package(X11 REQUIRED)
include(GoogleTest)

# Debian's Qtractor keeps its plug-in scanner out of PATH.
find_program(VELMORANT_QTRACTOR_SCAN qtractor_plugin_scan
    PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/qtractor" /usr/lib/qtractor NO_DEFAULT_PATH)

# The sanitizer tree builds no tools by default; the render tool, built there with the sanitizers
# too, is the reference the renders are compared with.
if(VELMORANT_BUILD_FUZZERS AND NOT TARGET velmorant-render)
    include("${VELMORANT_ROOT}/cmake/Tools.cmake")
endif()

set(velmorant_clap_host_sources
    "${VELMORANT_ROOT}/tests/claphost/ClapHost.cpp"
    "${VELMORANT_ROOT}/tests/claphost/ClapHost.h")

add_executable(velmorant_clap_tests ${velmorant_clap_host_sources}
    "${VELMORANT_ROOT}/tests/claphost/ClapHostTests.cpp"
    "${VELMORANT_ROOT}/tests/claphost/WavFile.h"
    "${VELMORANT_ROOT}/tests/support/HostXErrors.cpp"
    "${VELMORANT_ROOT}/tests/support/HostXErrors.h")
target_include_directories(velmorant_clap_tests PRIVATE "${VELMORANT_ROOT}/tests")
target_compile_features(velmorant_clap_tests PRIVATE cxx_std_17)
target_compile_definitions(velmorant_clap_tests PRIVATE
    "VELMORANT_CLAP_FILE=\"$<TARGET_FILE:VelmorantFuzz_CLAP>\""
    VELMORANT_CLAP_ID="${VELMORANT_CLAP_ID}"
    VELMORANT_VERSION="${PROJECT_VERSION}"
    VELMORANT_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
if(TARGET velmorant-render)
    target_compile_definitions(velmorant_clap_tests PRIVATE "VELMORANT_RENDER_TOOL=\"$<TARGET_FILE:velmorant-render>\"")
    add_dependencies(velmorant_clap_tests velmorant-render)
endif()
# The scanner is not built with the sanitizers, so it cannot load the sanitizer tree's .clap.
if(VELMORANT_QTRACTOR_SCAN AND NOT VELMORANT_BUILD_FUZZERS)
    target_compile_definitions(velmorant_clap_tests PRIVATE VELMORANT_QTRACTOR_SCAN="${VELMORANT_QTRACTOR_SCAN}")
endif()
target_link_libraries(velmorant_clap_tests PRIVATE clap X11::X11 GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS} velmorant_warnings)
add_dependencies(velmorant_clap_tests VelmorantFuzz_CLAP)

if(VELMORANT_BUILD_FUZZERS)
    # As for the LV2 bundle: the sanitizers' runtime comes from the host that loads the .clap.
    target_link_options(VelmorantFuzz_CLAP PRIVATE "-Wl,-z,undefs")
    gtest_discover_tests(velmorant_clap_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX "AddressSanitizer."
        PROPERTIES TIMEOUT 600
        ENVIRONMENT "${VELMORANT_HOST_TEST_SANITIZER_ENVIRONMENT}")
else()
    gtest_discover_tests(velmorant_clap_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)

    # Counts the allocations inside the .clap while the host processes; it replaces the global
    # allocation functions, so it gets a binary of its own (and no sanitizer tree).
    add_executable(velmorant_clap_allocation_tests ${velmorant_clap_host_sources}
        "${VELMORANT_ROOT}/tests/claphost/ClapAllocationTests.cpp"
        "${VELMORANT_ROOT}/tests/host/PluginAllocationCounter.cpp"
        "${VELMORANT_ROOT}/tests/host/PluginAllocationCounter.h")
    target_include_directories(velmorant_clap_allocation_tests PRIVATE "${VELMORANT_ROOT}/tests")
    target_compile_features(velmorant_clap_allocation_tests PRIVATE cxx_std_17)
    target_compile_definitions(velmorant_clap_allocation_tests PRIVATE "VELMORANT_CLAP_FILE=\"$<TARGET_FILE:VelmorantFuzz_CLAP>\"")
    target_link_libraries(velmorant_clap_allocation_tests PRIVATE clap GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS} velmorant_warnings)
    add_dependencies(velmorant_clap_allocation_tests VelmorantFuzz_CLAP)
    gtest_discover_tests(velmorant_clap_allocation_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endif()
