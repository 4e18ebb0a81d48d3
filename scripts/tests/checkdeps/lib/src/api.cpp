#include "lib/api.h"
#include "detail/state.h"
#include <string>
