// A module that does nothing: the preload test sees whether a copy of it was loaded.
extern "C" __attribute__((visibility("default"))) int PreloadProbe() { return 1; }
