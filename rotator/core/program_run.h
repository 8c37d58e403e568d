#pragma once
// A program's run from its entry: its state made for the PC, the start-up, then its screens and
// abandon continuations through the trampoline, until the program ends.

#include "platform/control.h"
#include "platform/pc.h"

namespace core {

// `State` is made from the PC; `Where` names the continuations, `Where::kStartUp` first.
// `startUp` runs once, before the continuation it returns to; `run` never returns normally.
// The exit status of the program's end.
template <class State, class Where>
int RunProgram(platform::Pc& pc, void (*startUp)(State&), void (*run)(State&, Where)) {
  State state(pc);
  try {
    platform::Trampoline(Where::kStartUp, [&](Where where) {
      if (where == Where::kStartUp) startUp(state);
      run(state, where);
    });
  } catch (const platform::ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

}  // namespace core
