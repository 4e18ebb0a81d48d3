#pragma once
#include "lib/api.h"
