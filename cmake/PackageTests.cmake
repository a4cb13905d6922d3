# The packages as a user gets them: the test makes both with CPack from this build tree,
# installs the Debian package into a throw-away root (dpkg --root) and the archive into a
# throw-away home, and runs what was installed (tests/package/package-test.sh).

find_program(VELMORANT_BASH bash REQUIRED)

# The installed VST3 through JUCE's hosting classes, as the host tests load the built one.
velmorant_add_host_program(velmorant-installed-vst3-render "${VELMORANT_ROOT}/tests/package/InstalledVst3Render.cpp")

# The installed LV2 through lilv.
add_executable(velmorant-installed-lv2-render
    "${VELMORANT_ROOT}/tests/package/InstalledLv2Render.cpp"
    "${VELMORANT_ROOT}/tests/lv2host/LilvHost.cpp"
    "${VELMORANT_ROOT}/tests/lv2host/LilvHost.h")
target_include_directories(velmorant-installed-lv2-render PRIVATE "${VELMORANT_ROOT}/tests")
target_compile_features(velmorant-installed-lv2-render PRIVATE cxx_std_17)
target_compile_definitions(velmorant-installed-lv2-render PRIVATE VELMORANT_LV2_URI="${VELMORANT_LV2_URI}")
target_link_libraries(velmorant-installed-lv2-render PRIVATE PkgConfig::LILV velmorant_warnings)

add_test(NAME Package.InstallsAndRuns
    COMMAND "${VELMORANT_BASH}" "${VELMORANT_ROOT}/tests/package/package-test.sh"
        "${CMAKE_CPACK_COMMAND}"
        "${CMAKE_BINARY_DIR}"
        "${PROJECT_VERSION}"
        "${VELMORANT_LV2_URI}"
        "$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        "$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
        "$<TARGET_FILE:velmorant-installed-vst3-render>"
        "$<TARGET_FILE:velmorant-installed-lv2-render>")
set_tests_properties(Package.InstallsAndRuns PROPERTIES TIMEOUT 600)
