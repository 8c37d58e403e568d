#pragma once
// Does something to the machine once, at the first service point after a condition holds: a
// file edited, removed or damaged behind a program's back, a signal raised, as an editor, another
// program or the operator could. Added to a PC's sources by the test that uses it.

#include <functional>
#include <utility>

#include "platform/pc.h"

namespace platform::testing {

class OnceWhen : public WakeSource {
 public:
  OnceWhen(std::function<bool()> when, std::function<void()> action)
      : when_(std::move(when)), action_(std::move(action)) {}
  void pump() override {
    if (!done_ && when_()) {
      done_ = true;
      action_();
    }
  }
  bool done() const { return done_; }

 private:
  std::function<bool()> when_;
  std::function<void()> action_;
  bool done_ = false;
};

}  // namespace platform::testing
