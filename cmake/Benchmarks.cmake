# Google Benchmark binaries on the plug-in's shared code.
find_package(benchmark REQUIRED)

# velmorant_add_benchmark(<name> <sources...>): main() comes from bench/BenchMain.cpp.
function(velmorant_add_benchmark name)
    add_executable(${name} ${ARGN} "${VELMORANT_ROOT}/bench/BenchMain.cpp")
    velmorant_use_shared_code(${name})
    target_link_libraries(${name} PRIVATE benchmark::benchmark velmorant_warnings)
    target_compile_definitions(${name} PRIVATE VELMORANT_BENCH_IN_PROCESS=1)
endfunction()

velmorant_add_benchmark(velmorant_autogain_bench "${VELMORANT_ROOT}/bench/AutoGainBench.cpp")
velmorant_add_benchmark(velmorant_chain_bench "${VELMORANT_ROOT}/bench/ProcessBlockBench.cpp")
velmorant_add_benchmark(velmorant_denormal_bench "${VELMORANT_ROOT}/bench/DenormalBench.cpp")
velmorant_add_benchmark(velmorant_editor_bench "${VELMORANT_ROOT}/bench/EditorBench.cpp")
velmorant_add_benchmark(velmorant_fuzz_bench "${VELMORANT_ROOT}/bench/FuzzCircuitBench.cpp")
velmorant_add_benchmark(velmorant_eq_bench "${VELMORANT_ROOT}/bench/EqBench.cpp")

# The command-line renderer's work, file reading and writing included.
velmorant_add_benchmark(velmorant_render_bench
    "${VELMORANT_ROOT}/bench/RenderBench.cpp"
    "${VELMORANT_ROOT}/tools/render/AudioFileIO.cpp"
    "${VELMORANT_ROOT}/tools/render/OfflineRenderer.cpp")
target_include_directories(velmorant_render_bench PRIVATE "${VELMORANT_ROOT}/tools")

# Another LV2 plug-in, named by its URI, run on a WAV file through lilv and timed: the other
# side of scripts/peer-comparison.sh.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::LILV)
    pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
endif()
add_executable(velmorant_peer_host
    "${VELMORANT_ROOT}/bench/PeerHost.cpp"
    "${VELMORANT_ROOT}/bench/PeerPlugin.cpp"
    "${VELMORANT_ROOT}/bench/PeerPlugin.h"
    "${VELMORANT_ROOT}/tools/render/AudioFileIO.cpp")
velmorant_use_shared_code(velmorant_peer_host)
target_include_directories(velmorant_peer_host PRIVATE "${VELMORANT_ROOT}/tools")
target_link_libraries(velmorant_peer_host PRIVATE PkgConfig::LILV velmorant_warnings)

if(VELMORANT_BUILD_TESTS)
    velmorant_add_test(velmorant_peer_host_tests
        "${VELMORANT_ROOT}/tests/tools/PeerHostTests.cpp"
        "${VELMORANT_ROOT}/tools/render/AudioFileIO.cpp")
    target_include_directories(velmorant_peer_host_tests PRIVATE "${VELMORANT_ROOT}/tools")
    target_compile_definitions(velmorant_peer_host_tests PRIVATE VELMORANT_PEER_HOST_BINARY="$<TARGET_FILE:velmorant_peer_host>")
    add_dependencies(velmorant_peer_host_tests velmorant_peer_host)
endif()

# The built VST3 bundle through JUCE's own hosting classes, as a host runs it. Like
# the host tests it does not link the plug-in's code: it sees only the bundle.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_executable(velmorant_hosted_bench
        "${VELMORANT_ROOT}/bench/BenchMain.cpp"
        "${VELMORANT_ROOT}/bench/HostedBench.cpp"
        "${VELMORANT_ROOT}/tests/host/HostedPlugin.cpp"
        "${VELMORANT_ROOT}/tests/host/HostedPlugin.h")

    target_compile_definitions(velmorant_hosted_bench PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_STANDALONE_APPLICATION=1)

    set_source_files_properties("${VELMORANT_ROOT}/tests/host/HostedPlugin.cpp" PROPERTIES COMPILE_DEFINITIONS
        "VELMORANT_LV2_URI=\"${VELMORANT_LV2_URI}\";VELMORANT_VST3_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\";VELMORANT_LV2_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VelmorantFuzz_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>\"")

    target_include_directories(velmorant_hosted_bench PRIVATE "${VELMORANT_ROOT}/tests")

    target_link_libraries(velmorant_hosted_bench PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_recommended_config_flags
        velmorant_warnings
        benchmark::benchmark)
    velmorant_link_system_libs(velmorant_hosted_bench)

    add_dependencies(velmorant_hosted_bench VelmorantFuzz_VST3 VelmorantFuzz_LV2)
endif()
