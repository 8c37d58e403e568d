#include "measurement_library/tzorf/orientation_dialog.h"

#include <gtest/gtest.h>

namespace measurement {
namespace {

TEST(OrientationParameterSets, OnlyTheClockPositionsAndRightAnglesAreAllowed) {
  for (int index : {1, 3}) {
    for (float v : {3.0f, 6.0f, 9.0f, 12.0f}) EXPECT_TRUE(IsAllowedOrientationParameter(index, v));
    for (float v : {0.0f, 7.0f, 90.0f, 6.0001f, -6.0f, 5.9999f}) {
      EXPECT_FALSE(IsAllowedOrientationParameter(index, v)) << index << " " << v;
    }
  }
  for (int index : {2, 4}) {
    for (float v : {0.0f, 90.0f}) EXPECT_TRUE(IsAllowedOrientationParameter(index, v));
    for (float v : {45.0f, 6.0f, -90.0f, 90.5f, 180.0f}) {
      EXPECT_FALSE(IsAllowedOrientationParameter(index, v)) << index << " " << v;
    }
  }
  EXPECT_TRUE(IsAllowedOrientationParameter(2, -0.0f));  // "-0" is 0
}

}  // namespace
}  // namespace measurement
