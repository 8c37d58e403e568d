// The one key hold of every exchange and job, on a virtual PC: a held key's press waits and is
// serviced once the hold ends; a key the screen does not offer is never switched on; a fatal end
// switches nothing on again; an abandon through a hold leaves the keys for the next screen; the
// program-wide keys are never held; withdrawn keys stay off until a screen binds its keys.

#include "core/key_hold.h"

#include <gtest/gtest.h>

#include <string>

#include "core/program_core.h"
#include "core/program_ends.h"
#include "core/screens.h"
#include "platform/control.h"
#include "platform/tests/virtual_pc.h"

namespace core {
namespace {

using platform::Events;
using platform::TrapState;

struct Screen {
  Screen() : core(v.pc, profile) {
    core.ctrlQ = v.pc.events().addKeyTrap(platform::KeyChord{16, false, true});
    v.pc.events().setState(core.ctrlQ, TrapState::kOn);
    v.pc.events().bind(core.ctrlQ, [this] { quits += 1; });
    for (int n = 1; n <= 10; ++n) {
      table[n] = {"F" + std::to_string(n), offered(n), [this, n] { pressed += std::to_string(n); }};
    }
    BindKeys(core, table);
  }
  static bool offered(int n) { return n == 1 || n == 5; }
  TrapState state(int n) { return v.pc.events().state(Events::FunctionKey(n)); }
  void press(int n) {
    v.pc.pressKey(platform::KeyEvent::Function(n));
    v.pc.service();
  }

  platform::testing::VirtualPc v;
  ProgramProfile profile;
  ProgramCore core;
  KeyTable table;
  std::string pressed;
  int quits = 0;
};

TEST(KeyHold, OffersWhatTheTableEnables) {
  Screen s;
  EXPECT_EQ(s.core.offeredKeys, Keys({1, 5}));
  EXPECT_EQ(s.state(1), TrapState::kOn);
  EXPECT_EQ(s.state(2), TrapState::kOff);
  EXPECT_EQ(s.v.pc.screen().keyLabel(5), "F5");
}

TEST(KeyHold, AHeldPressWaitsAndIsServicedAfterTheHold) {
  const struct {
    const char* what;
    SoftKeySet held;
    SoftKeySet released;  // releaseOnly, or everything
    std::string pressedDuring;
    std::string pressedAfter;
    TrapState f5After;
  } cases[] = {
      {"Menu held", Keys({1}), kAllSoftKeys, "5", "51", TrapState::kOn},
      {"Menu and STOP held", Keys({1, 5}), kAllSoftKeys, "", "15", TrapState::kOn},
      {"all held, Menu only released", kAllSoftKeys, Keys({1}), "", "1", TrapState::kStopped},
      {"STOP held, Menu free", Keys({5}), kAllSoftKeys, "1", "15", TrapState::kOn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s;
    {
      KeyHold hold(s.core, c.held);
      hold.releaseOnly(c.released);
      s.press(1);
      s.press(5);
      EXPECT_EQ(s.pressed, c.pressedDuring);
    }
    s.v.pc.service();
    EXPECT_EQ(s.pressed, c.pressedAfter);
    EXPECT_EQ(s.state(5), c.f5After);
  }
}

TEST(KeyHold, AKeyTheScreenDoesNotOfferIsNeverSwitchedOn) {
  Screen s;
  {
    const KeyHold hold(s.core, kAllSoftKeys);
    EXPECT_EQ(s.state(2), TrapState::kOff);
    s.press(2);
  }
  EXPECT_EQ(s.state(2), TrapState::kOff);
  EXPECT_EQ(s.state(10), TrapState::kOff);
  // Withdrawn while held: not switched on again either.
  {
    const KeyHold hold(s.core, Keys({5}));
    WithdrawKey(s.core, 5);
  }
  EXPECT_EQ(s.state(5), TrapState::kOff);
  s.v.pc.service();
  EXPECT_EQ(s.pressed, "");
}

TEST(KeyHold, AFatalEndSwitchesNothingOnAgain) {
  Screen s;
  {
    const KeyHold hold(s.core, Keys({1, 5}));
    s.press(1);
    EnterFatalEnd(s.core);
  }
  EXPECT_EQ(s.state(1), TrapState::kOff);
  EXPECT_EQ(s.state(5), TrapState::kOff);
  // Nor does a hold begun after it, nor a key offered then.
  { const KeyHold hold(s.core, Keys({1})); }
  OfferKey(s.core, 3, {"F3", true, {}});
  BindKeys(s.core, s.table);
  EXPECT_EQ(s.state(1), TrapState::kOff);
  EXPECT_EQ(s.state(3), TrapState::kOff);
  s.v.pc.service();
  EXPECT_EQ(s.pressed, "");
}

TEST(KeyHold, AnAbandonLeavesTheKeysForTheNextScreen) {
  Screen s;
  try {
    const KeyHold hold(s.core, Keys({1, 5}));
    s.press(5);
    platform::Abandon(7);
  } catch (const platform::ContinueAt& c) {
    EXPECT_EQ(c.target, 7);
  }
  EXPECT_EQ(s.state(1), TrapState::kStopped);
  EXPECT_EQ(s.state(5), TrapState::kStopped);
  // The next screen binds its keys: only what it offers acts.
  KeyTable next;
  next[1] = {"Menu  ", true, [&] { s.pressed += "m"; }};
  BindKeys(s.core, next);
  EXPECT_EQ(s.state(5), TrapState::kOff);
  s.v.pc.service();
  EXPECT_EQ(s.pressed, "");
}

TEST(KeyHold, TheProgramWideKeysAreNeverHeld) {
  Screen s;
  const KeyHold hold(s.core, static_cast<SoftKeySet>(kAllSoftKeys | Keys({11})));
  const KeyHold withdrawn(s.core, kAllSoftKeys, KeyHold::Kind::kWithdrawn);
  s.v.pc.pressKey(platform::KeyEvent::Ctrl('q'));
  s.v.pc.service();
  EXPECT_EQ(s.quits, 1);
  EXPECT_EQ(s.v.pc.events().state(Events::Termination()), TrapState::kOff);
}

TEST(KeyHold, WithdrawnKeysStayOffUntilAScreenBindsItsKeys) {
  Screen s;
  { const KeyHold job = HoldSoftKeysButKill(s.core); }
  EXPECT_EQ(s.state(1), TrapState::kOff);
  EXPECT_EQ(s.state(5), TrapState::kOff);
  EXPECT_EQ(s.state(9), TrapState::kOn);
  EXPECT_EQ(s.v.pc.screen().keyLabel(9), " Kill ");
  EXPECT_EQ(s.v.pc.screen().keyLabel(1), " ");
  EXPECT_EQ(s.core.offeredKeys, Keys({9}));
  s.press(1);
  { const KeyHold recovery = HoldSoftKeysForRecovery(s.core); }
  EXPECT_EQ(s.state(9), TrapState::kOff);
  BindKeys(s.core, s.table);
  s.v.pc.service();
  EXPECT_EQ(s.pressed, "");
  EXPECT_EQ(s.state(1), TrapState::kOn);
}

}  // namespace
}  // namespace core
