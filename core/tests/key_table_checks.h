#pragma once
// Checks of a screen's key table against the labels and states a test expects.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/screens.h"

namespace core::testing {

struct ExpectedKeys {
  std::array<const char*, 10> labels;
  std::array<bool, 10> enabled;
};

inline void ExpectKeys(const KeyTable& keys, const ExpectedKeys& e, const std::string& what) {
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(keys[n].label, e.labels[static_cast<std::size_t>(n - 1)]) << what << " F" << n;
    EXPECT_EQ(keys[n].enabled, e.enabled[static_cast<std::size_t>(n - 1)]) << what << " F" << n;
  }
}

}  // namespace core::testing
