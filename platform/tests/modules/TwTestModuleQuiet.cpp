// A module for the loader's tests that exports nothing of its own.
namespace {
int g_unused = 0;
}
int* TwTestModuleQuietCounter() { return &g_unused; }
