#pragma once
#include "lib/api.h"
#include "Base.h"
#include "Widget.h"
