# Google Benchmark binaries on the plug-in's shared code.
find_package(benchmark REQUIRED)

# velmorant_add_benchmark(<name> <sources...>): each source brings its own main().
function(velmorant_add_benchmark name)
    add_executable(${name} ${ARGN})
    velmorant_use_shared_code(${name})
    target_link_libraries(${name} PRIVATE benchmark::benchmark velmorant_warnings)
endfunction()

velmorant_add_benchmark(velmorant_autogain_bench "${VELMORANT_ROOT}/bench/AutoGainBench.cpp")
velmorant_add_benchmark(velmorant_chain_bench "${VELMORANT_ROOT}/bench/ProcessBlockBench.cpp")
velmorant_add_benchmark(velmorant_editor_bench "${VELMORANT_ROOT}/bench/EditorBench.cpp")
velmorant_add_benchmark(velmorant_fuzz_bench "${VELMORANT_ROOT}/bench/FuzzCircuitBench.cpp")
velmorant_add_benchmark(velmorant_eq_bench "${VELMORANT_ROOT}/bench/EqBench.cpp")
