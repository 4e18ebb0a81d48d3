// Leaks inside system libraries that tests cannot fix: fontconfig loses a block while parsing
// its configuration files once per process; Xlib keeps what it made for a connection the
// process never closes (the display backend's lives as long as the process).
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libX11.so\n";
}
