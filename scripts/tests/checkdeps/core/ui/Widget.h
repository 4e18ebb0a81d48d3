#pragma once
#include "Base.h"
#include "lib/window.h"
