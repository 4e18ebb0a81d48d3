#include "core/app/App.h"
#include <gtest/gtest.h>
