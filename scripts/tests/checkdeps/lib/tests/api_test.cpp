#include "lib/testing/fake_api.h"
// Another detail/state.h lives in core/base: the library's own is the nearer one.
#include "detail/state.h"
#include <gtest/gtest.h>
