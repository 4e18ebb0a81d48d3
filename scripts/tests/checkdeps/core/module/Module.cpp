#include "App.h"
#include "Base.h"
#include "lib/api.h"
