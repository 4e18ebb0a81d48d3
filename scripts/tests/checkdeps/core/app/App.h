#pragma once
#include "Widget.h"
#include "Model.h"
#if defined(HAVE_EXTRA)
#include "lib/window.h"
#endif
