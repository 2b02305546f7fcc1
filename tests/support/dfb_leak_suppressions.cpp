// DirectFB keeps process-wide state (its modules, core and threads) that it
// never frees. The leak checker of sanitizer builds leaves only those
// allocations out; everything of our own is still checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdirectfb\n"
           "leak:libdirect-\n"
           "leak:libfusion\n"
           "leak:libidirectfb\n";
}
