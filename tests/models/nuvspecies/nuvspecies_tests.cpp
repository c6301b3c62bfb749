#include <gtest/gtest.h>

#include "equations.h"

TEST(SpeciesPlaceholder, Builds) { SUCCEED(); }
