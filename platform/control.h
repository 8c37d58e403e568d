#pragma once
// Abandoning and ending, the two non-local transfers of the programs.
//
// "Discard all pending procedures and continue at X" is `throw ContinueAt{X}`; only the program's
// trampoline catches it, so a screen switch never grows the stack. `ProgramEnd` unwinds to the
// program's entry once everything has been closed. Neither derives from std::exception, so no
// handler for run-time errors can swallow them by accident.

namespace platform {

struct ContinueAt {
  int target;
};

struct ProgramEnd {
  int status = 0;
};

template <class Target>
[[noreturn]] void Abandon(Target target) {
  throw ContinueAt{static_cast<int>(target)};
}

// Runs `run(target)` from `first`; whenever an abandon escapes, continues at its target.
// Returns only when `run` returns.
template <class Target, class Run>
void Trampoline(Target first, Run&& run) {
  Target next = first;
  for (;;) {
    try {
      run(next);
      return;
    } catch (const ContinueAt& c) {
      next = static_cast<Target>(c.target);
    }
  }
}

}  // namespace platform
