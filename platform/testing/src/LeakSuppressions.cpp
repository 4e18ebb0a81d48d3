// Leaks inside system libraries that tests cannot fix: Xlib keeps what it made for a connection
// the process never closes (the display backend's lives as long as the process). Fontconfig's
// loss in the parse of its configuration is passed over where the platform reads it (GdiText).
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libX11.so\n";
}
