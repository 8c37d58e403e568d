#pragma once
// The error number an action fails with, for tests of the file layer.

#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime_error.h"

namespace platform::testing {

inline ErrorCode CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& e) {
    return e.code();
  }
  ADD_FAILURE() << "no FileError";
  return ErrorCode::kIllegalFunctionCall;
}

}  // namespace platform::testing
