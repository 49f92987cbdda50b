// Sanitizer settings of the programs when they are built with the sanitizers: full allocation
// stacks, and the suppressions that tell system libraries' load-time memory from ours.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0:suppressions=" REELCAST_LSAN_SUPPRESSIONS;
}
