#pragma once
#include "lib/api.h"
#include <gtest/gtest.h>
