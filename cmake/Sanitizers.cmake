# Sanitizer builds (clang only), each in a build directory of its own:
#   VELMORANT_BUILD_FUZZERS: AddressSanitizer + UndefinedBehaviorSanitizer, with libFuzzer's
#                            coverage instrumentation on all code, JUCE included;
#   VELMORANT_TSAN:          ThreadSanitizer.
# The flags go on every target, JUCE's modules included, so that the sanitizers see
# JUCE's own synchronisation and memory use.

if(NOT VELMORANT_SANITIZER_BUILD)
    return()
endif()

if(VELMORANT_BUILD_FUZZERS AND VELMORANT_TSAN)
    message(FATAL_ERROR "VELMORANT_BUILD_FUZZERS and VELMORANT_TSAN need separate build directories")
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "Sanitizer builds need clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

# Line tables only: readable sanitizer stacks at a fraction of full debug info's cost.
add_compile_options(-fno-omit-frame-pointer -gline-tables-only)

if(VELMORANT_BUILD_FUZZERS)
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
    # What the host tests in this tree run with (the lilv and CLAP hosts): a report ends the
    # run with an error, which fails the test.
    set(VELMORANT_HOST_TEST_SANITIZER_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
else()
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
endif()
