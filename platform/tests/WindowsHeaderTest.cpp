// The umbrella header compiles on its own, with every area's constants defined once and agreeing.
#include "platform/windows.h"

static_assert(MAX_PATH == 260);
static_assert(SW_SHOWNORMAL == 1 && SW_SHOWDEFAULT == 10);
static_assert(CP_UTF8 == 65001 && LOCALE_USER_DEFAULT == 0x0400);
static_assert(ERROR_FILENAME_EXCED_RANGE == 206 && ERROR_KEY_DELETED == 1018);
static_assert(GENERIC_READ == 0x80000000u && GENERIC_ALL == 0x10000000u);
static_assert(sizeof(FILETIME) == 8 && sizeof(LARGE_INTEGER) == 8);
