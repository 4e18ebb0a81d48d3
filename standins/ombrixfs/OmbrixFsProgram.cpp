// The file organiser's program file as the system sees it on disk: it is never run by the tests,
// only found and told apart by its file version, which the build gives each copy.
#include "platform/kernel/system.h"

TW_PROGRAM_VERSION(OMBRIXFS_VERSION_A, OMBRIXFS_VERSION_B, OMBRIXFS_VERSION_C, OMBRIXFS_VERSION_D);

int main() { return 0; }
