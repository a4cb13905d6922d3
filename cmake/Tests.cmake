# GoogleTest executables, one per area; every case is registered with CTest.
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
include(GoogleTest)

# What every test binary has: the tests' own headers, GoogleTest, the data and output
# directories, and every case registered with CTest.
function(velmorant_configure_test name)
    target_include_directories(${name} PRIVATE "${VELMORANT_ROOT}/tests")
    target_link_libraries(${name} PRIVATE GTest::gtest velmorant_warnings)
    target_compile_definitions(${name} PRIVATE
        VELMORANT_TEST_DATA_DIR="${VELMORANT_ROOT}/tests/data"
        VELMORANT_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# velmorant_add_test(<name> <sources...>): a test binary on the plug-in's shared code.
function(velmorant_add_test name)
    add_executable(${name} ${ARGN} "${VELMORANT_ROOT}/tests/support/TestMain.cpp")
    velmorant_use_shared_code(${name})
    velmorant_configure_test(${name})
endfunction()

# velmorant_add_dsp_test(<name> <sources...>): a test binary on the DSP classes alone.
function(velmorant_add_dsp_test name)
    add_executable(${name} ${ARGN} "${VELMORANT_ROOT}/tests/support/TestMain.cpp")
    velmorant_use_dsp(${name})
    velmorant_configure_test(${name})
endfunction()

# Audio, automation, state and editor on their own threads at once; the one test runs
# the message loop, so it has a binary of its own. A ThreadSanitizer build builds only this.
velmorant_add_test(velmorant_thread_tests
    "${VELMORANT_ROOT}/tests/plugin/ThreadTests.cpp"
    "${VELMORANT_ROOT}/tests/support/HostXErrors.cpp")
target_link_libraries(velmorant_thread_tests PRIVATE X11)

if(VELMORANT_TSAN)
    target_sources(velmorant_thread_tests PRIVATE "${VELMORANT_ROOT}/tests/support/TsanOptions.cpp")
    target_compile_definitions(velmorant_thread_tests PRIVATE
        VELMORANT_TSAN_SUPPRESSIONS="${VELMORANT_ROOT}/tests/support/tsan.supp")
    return()
endif()

velmorant_add_test(velmorant_plugin_tests
    "${VELMORANT_ROOT}/tests/plugin/ParameterTests.cpp"
    "${VELMORANT_ROOT}/tests/plugin/ProcessorTests.cpp"
    "${VELMORANT_ROOT}/tests/plugin/StateTests.cpp")

velmorant_add_dsp_test(velmorant_dsp_tests
    "${VELMORANT_ROOT}/tests/dsp/autogain/AutoGainTests.cpp"
    "${VELMORANT_ROOT}/tests/dsp/autogain/KWeightingTests.cpp"
    "${VELMORANT_ROOT}/tests/dsp/autogain/ModelVoiceTests.cpp"
    "${VELMORANT_ROOT}/tests/dsp/circuit/FuzzCircuitTests.cpp"
    "${VELMORANT_ROOT}/tests/dsp/eq/ThreeBandEqTests.cpp"
    "${VELMORANT_ROOT}/tests/dsp/simd/LanesTests.cpp"
    "${VELMORANT_ROOT}/tests/dsp/stages/NoiseGateTests.cpp"
    "${VELMORANT_ROOT}/tests/dsp/stages/OversamplerTests.cpp"
    "${VELMORANT_ROOT}/tests/dsp/stages/ToneControlTests.cpp"
    "${VELMORANT_ROOT}/tests/dsp/stages/WholeSampleDelayTests.cpp")
# Loudness measurements in tests use an independent meter.
target_link_libraries(velmorant_dsp_tests PRIVATE PkgConfig::EBUR128)

# The AVX-512 lanes' fused steps, compiled as the AVX-512 kernels are.
if(VELMORANT_AVX512_OPTIONS)
    set(velmorant_avx512_probe "${VELMORANT_ROOT}/tests/dsp/simd/FusedAvx512Probe.cpp")
    target_sources(velmorant_dsp_tests PRIVATE "${velmorant_avx512_probe}")
    set_source_files_properties("${velmorant_avx512_probe}" PROPERTIES COMPILE_OPTIONS "${VELMORANT_AVX512_OPTIONS}")
    target_compile_definitions(velmorant_dsp_tests PRIVATE VELMORANT_TEST_AVX512_PROBE=1)
endif()

velmorant_add_test(velmorant_chain_tests
    "${VELMORANT_ROOT}/tests/plugin/BadAudioTests.cpp"
    "${VELMORANT_ROOT}/tests/plugin/BlockArithmeticTests.cpp"
    "${VELMORANT_ROOT}/tests/plugin/ChainTests.cpp")

# The auto gain's loudness promises, measured on the whole chain.
velmorant_add_test(velmorant_loudness_tests
    "${VELMORANT_ROOT}/tests/plugin/AutoGainLoudnessTests.cpp"
    "${VELMORANT_ROOT}/tests/support/GuitarSignal.cpp")
target_link_libraries(velmorant_loudness_tests PRIVATE PkgConfig::EBUR128)

# Ten minutes of audio per fuzz type with the auto gain on and the settings moving.
velmorant_add_test(velmorant_soak_tests
    "${VELMORANT_ROOT}/tests/plugin/SoakTests.cpp"
    "${VELMORANT_ROOT}/tests/support/GuitarSignal.cpp")
target_link_libraries(velmorant_soak_tests PRIVATE PkgConfig::EBUR128)

# Replaces the global allocation functions, so it gets a binary of its own.
velmorant_add_test(velmorant_allocation_tests
    "${VELMORANT_ROOT}/tests/plugin/AllocationTests.cpp")

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include("${VELMORANT_ROOT}/cmake/HostTests.cmake")
    if(TARGET velmorant_package_files)
        include("${VELMORANT_ROOT}/cmake/PackageTests.cmake")
    endif()
endif()

if(VELMORANT_BUILD_TOOLS)
    velmorant_add_test(velmorant_tool_tests "${VELMORANT_ROOT}/tests/tools/RenderToolTests.cpp")
    target_compile_definitions(velmorant_tool_tests PRIVATE VELMORANT_RENDER_BINARY="$<TARGET_FILE:velmorant-render>")
    add_dependencies(velmorant_tool_tests velmorant-render)
endif()

# The project configures when a parent project includes it with add_subdirectory().
add_test(NAME EmbeddedBuild.ConfiguresAsSubdirectory
    COMMAND "${CMAKE_COMMAND}" -S "${VELMORANT_ROOT}/tests/embed" -B "${CMAKE_BINARY_DIR}/embed-check"
            "-DVELMORANT_SOURCE_DIR=${VELMORANT_ROOT}" -DCMAKE_BUILD_TYPE=Release)

velmorant_add_test(velmorant_gui_tests
    "${VELMORANT_ROOT}/tests/gui/EditorTextTests.cpp"
    "${VELMORANT_ROOT}/tests/gui/EqPanelTests.cpp"
    "${VELMORANT_ROOT}/tests/gui/FuzzBoxEditorTests.cpp"
    "${VELMORANT_ROOT}/tests/gui/FuzzBoxViewTests.cpp"
    "${VELMORANT_ROOT}/tests/gui/KnobTests.cpp"
    "${VELMORANT_ROOT}/tests/gui/LevelMeterTests.cpp"
    "${VELMORANT_ROOT}/tests/gui/ModeSwitchTests.cpp"
    "${VELMORANT_ROOT}/tests/gui/ValueBoxTests.cpp")

# Pictures for review, written to test-output/widgets and test-output/editor by every test run.
if(TARGET velmorant-gallery)
    add_test(NAME gallery
        COMMAND velmorant-gallery "${CMAKE_BINARY_DIR}/test-output")
endif()

# The factory presets: the table, their blocks, and their sound measured on the demo riff.
velmorant_add_test(velmorant_preset_tests
    "${VELMORANT_ROOT}/tests/plugin/FactoryPresetTests.cpp"
    "${VELMORANT_ROOT}/tools/riff/RiffSynth.cpp")
target_include_directories(velmorant_preset_tests PRIVATE "${VELMORANT_ROOT}/tools")
target_link_libraries(velmorant_preset_tests PRIVATE PkgConfig::EBUR128)
