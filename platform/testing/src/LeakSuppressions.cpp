// Leaks inside system libraries that tests cannot fix: fontconfig loses a block while parsing
// its configuration files once per process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
