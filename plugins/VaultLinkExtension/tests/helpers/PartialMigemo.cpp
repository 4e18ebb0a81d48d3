// A C/Migemo stand-in that has every function of the library but "migemo_is_enable": a library
// of another version that the search must not use.
#include <cstdlib>

struct migemo {
  int unused;
};

extern "C" {
__attribute__((visibility("default"))) migemo* migemo_open(const char*) { return static_cast<migemo*>(std::calloc(1, sizeof(migemo))); }
__attribute__((visibility("default"))) void migemo_close(migemo* object) { std::free(object); }
__attribute__((visibility("default"))) unsigned char* migemo_query(migemo*, const unsigned char*) { return nullptr; }
__attribute__((visibility("default"))) void migemo_release(migemo*, unsigned char*) {}
__attribute__((visibility("default"))) int migemo_set_operator(migemo*, int, const unsigned char*) { return 0; }
__attribute__((visibility("default"))) const unsigned char* migemo_get_operator(migemo*, int) { return nullptr; }
__attribute__((visibility("default"))) void migemo_setproc_char2int(migemo*, void*) {}
__attribute__((visibility("default"))) void migemo_setproc_int2char(migemo*, void*) {}
__attribute__((visibility("default"))) int migemo_load(migemo*, int, const char*) { return 0; }
}
