#include <gtest/gtest.h>
// Tests of this folder.
