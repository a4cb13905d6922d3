// ThreadSanitizer settings built into the thread test, so that every way of running it
// (ctest, by hand, under a debugger) stops at the first report and uses the same
// suppressions file.

extern "C" const char* __tsan_default_options();

extern "C" const char* __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=" VELMORANT_TSAN_SUPPRESSIONS;
}
