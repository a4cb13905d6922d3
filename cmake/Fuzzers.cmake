# libFuzzer targets on the plug-in's shared code (sanitizer build VELMORANT_BUILD_FUZZERS).

set(VELMORANT_FUZZ_SECONDS 45 CACHE STRING "How long the fuzz test runs, in seconds")

# velmorant_add_fuzzer(<name> <sources...>): the sources define LLVMFuzzerTestOneInput.
function(velmorant_add_fuzzer name)
    add_executable(${name} ${ARGN})
    velmorant_use_shared_code(${name})
    target_link_libraries(${name} PRIVATE velmorant_warnings)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

velmorant_add_fuzzer(velmorant_state_fuzzer "${VELMORANT_ROOT}/tests/fuzz/StateFuzzer.cpp")

# A bounded, repeatable run (fixed seed): new inputs go to a corpus in the build directory,
# the committed saved blocks and known bad blocks are the seeds, and any crash or sanitizer report fails the test.
set(VELMORANT_STATE_CORPUS "${CMAKE_BINARY_DIR}/fuzz/state-corpus")
file(MAKE_DIRECTORY "${VELMORANT_STATE_CORPUS}")

add_test(NAME StateFuzzer.SavedBlocks
    COMMAND velmorant_state_fuzzer
            -max_total_time=${VELMORANT_FUZZ_SECONDS}
            -seed=1
            -max_len=8192
            -timeout=20
            -rss_limit_mb=2560
            -print_final_stats=1
            "-dict=${VELMORANT_ROOT}/tests/fuzz/state.dict"
            "-artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/"
            "${VELMORANT_STATE_CORPUS}"
            "${VELMORANT_ROOT}/tests/data/state"
            "${VELMORANT_ROOT}/tests/data/bad-state")

set_tests_properties(StateFuzzer.SavedBlocks PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
