#pragma once
#include "lib/api.h"
#include "detail/state.h"
