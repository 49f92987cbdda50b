// Sanitizer settings of every program and test program built with the sanitizers. Full stacks on
// allocation let the leak suppressions tell memory that system libraries keep from the moment
// they load apart from memory our code leaks. A child started after threads exist (a QProcess)
// goes on running under ThreadSanitizer rather than dying.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0:suppressions=" REELCAST_LSAN_SUPPRESSIONS;
}
extern "C" const char* __tsan_default_options() {
    return "die_after_fork=0:suppressions=" REELCAST_TSAN_SUPPRESSIONS;
}
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
