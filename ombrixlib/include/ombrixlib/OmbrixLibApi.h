// The export mark of OmbrixLib: exported classes and the Yyx functions carry it; the rest of the
// library is hidden. The platform types come with it, since every exported signature uses them.
#pragma once

#include "platform/base.h"

#define YYX_API __attribute__((visibility("default")))
