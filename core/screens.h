#pragma once
// What the programs' screens share: a screen's soft keys as a table (a pure function of the
// program's state, so it is tested from a table), the one key loop every screen runs, the keys
// of a screen that changes them while it runs, the help key, the execution time, and the rule
// of the abandon keys.
//
// The keys a table enables are the keys the screen offers (`ProgramCore::offeredKeys`); every
// other key is off, so a press of it is not kept, and the holds of core/key_hold.h never switch
// it on.

#include <array>
#include <functional>
#include <string>

#include "core/program_core.h"

namespace core {

struct SoftKey {
  std::string label = " ";
  bool enabled = false;
  std::function<void()> handler;  // none: the key only returns
};

// F1 to F10 with their labels, and F11, which has no label.
struct KeyTable {
  std::array<SoftKey, 11> keys;
  SoftKey& operator[](int n) { return keys[static_cast<std::size_t>(n - 1)]; }
  const SoftKey& operator[](int n) const { return keys[static_cast<std::size_t>(n - 1)]; }
};

// F1 to F11 bound, labelled and switched as the table says, without waiting: the screen offers
// the enabled keys. Once a fatal end has begun no key is switched on.
void BindKeys(ProgramCore& core, const KeyTable& table);

// One pass of a screen's loop: the table's keys bound (BindKeys); returns once one of the
// handlers has returned (the loop then builds the table afresh from the state the handler left).
void RunKeyPass(ProgramCore& core, const KeyTable& table);

// A screen whose keys change while it runs (the temperature programs' run screen): Fn bound,
// labelled and on, offered from now on; or off with the profile's cleared label and no longer
// offered; or every soft key so.
void OfferKey(ProgramCore& core, int n, const SoftKey& key);
void WithdrawKey(ProgramCore& core, int n);
void WithdrawAllKeys(ProgramCore& core);

// A screen's loop: `eachPass`, then a pass with the table `keys` gives, for ever. Handlers leave
// it by abandoning.
[[noreturn]] void RunScreenLoop(ProgramCore& core, const std::function<void()>& eachPass,
                                const std::function<KeyTable()>& keys);

// The service combination on again (the screens re-arm it on every pass).
void EnableServiceCombination(ProgramCore& core);

// The abandon keys' rule: from the moment an abandon key is taken until its recovery exchange
// has finished and a screen has bound its keys again, every soft key is off and blank, so a key
// pressed meanwhile cannot start a second exchange inside the pending one. The program-wide
// keys stay as they are. The hold is of withdrawn keys, which stay off when the object goes (a
// caller that abandons or returns to its screen loop may let it go at once): the next screen's
// binding ends it.
KeyHold HoldSoftKeysForRecovery(ProgramCore& core);

// A job's keys from its key press on: every soft key off and blank (the unlabelled F11 too) but
// F9 " Kill ", so no other job can start inside it.
KeyHold HoldSoftKeysButKill(ProgramCore& core);

// The abandon keys' first steps: the soft keys held, "S" written (its reply is not awaited but
// drained), the byte-arrival event armed, everything pending abandoned for `then`.
[[noreturn]] void StopAndAbandon(ProgramCore& core, Continuation then);

// The help key: the program's help file in the viewer; a missing one is reported and the main
// screen entered afresh.
void ShowHelp(ProgramCore& core);

// "Exec.time:" and the last exchange's time at the cursor, then 0.7 s.
void ShowExecutionTime(ProgramCore& core);

}  // namespace core
