/*
 * Keeps one table of traps, in which an event is first only marked and its handler runs later.
 * offerKey, serialArrived and requestTermination set a trap's latch; service alone calls handlers.
 * A trap's place in the table is both its id and its priority, so the order in which the
 * constructor fills it matters. Nothing here locks, so the calls must not overlap between threads.
 */
#include "platform/events.h"

#include <stdexcept>

namespace platform {

namespace {
// F1 to F12 stand at 0 to 11, the serial line at 12, termination at 13, and added chords from 14
// on. The constructor must push them in just this order.
constexpr int kFunctionKeys = 12;
constexpr int kSerialIndex = kFunctionKeys;
constexpr int kTerminationIndex = kSerialIndex + 1;

bool LockMatches(KeyChord::Lock rule, bool on) {
  switch (rule) {
    case KeyChord::Lock::kAny:
      return true;
    case KeyChord::Lock::kOn:
      return on;
    case KeyChord::Lock::kOff:
      return !on;
  }
  return false;
}
}  // namespace

// Shift, Ctrl and Alt must agree exactly: a chord that doesn't ask for Shift fails while Shift is
// down.
bool KeyChord::matches(const KeyEvent& key) const {
  return key.scan == scan && key.shift == shift && key.ctrl == ctrl && key.alt == alt &&
         LockMatches(numLock, key.numLock) && LockMatches(capsLock, key.capsLock);
}

Events::Events() {
  for (int n = 1; n <= kFunctionKeys; ++n) {
    Trap t;
    t.kind = Trap::Kind::kFunctionKey;
    t.functionKey = n;
    traps_.push_back(t);
  }
  Trap serial;
  serial.kind = Trap::Kind::kSerial;
  traps_.push_back(serial);
  Trap termination;
  termination.kind = Trap::Kind::kTermination;
  traps_.push_back(termination);
}

TrapId Events::FunctionKey(int n) {
  if (n < 1 || n > kFunctionKeys) throw std::out_of_range("function key number");
  return TrapId{n - 1};
}

TrapId Events::SerialArrival() {
  return TrapId{kSerialIndex};
}

TrapId Events::Termination() {
  return TrapId{kTerminationIndex};
}

// Traps are never removed, so an id stays valid. The new trap starts Off and without a handler.
// Growing the table may move it, so no reference to a trap may be kept across this call.
TrapId Events::addKeyTrap(const KeyChord& chord) {
  Trap t;
  t.kind = Trap::Kind::kChord;
  t.chord = chord;
  traps_.push_back(t);
  return TrapId{static_cast<int>(traps_.size()) - 1};
}

Events::Trap& Events::at(TrapId id) {
  if (id.index < 0 || id.index >= static_cast<int>(traps_.size())) {
    throw std::out_of_range("trap id");
  }
  return traps_[id.index];
}

const Events::Trap& Events::at(TrapId id) const {
  return const_cast<Events*>(this)->at(id);
}

void Events::bind(TrapId trap, Handler handler) {
  at(trap).handler = std::move(handler);
}

void Events::setState(TrapId trap, TrapState state) {
  Trap& t = at(trap);
  t.state = state;
  // Tells a running DispatchHold that the state was set on purpose, so its destructor leaves it
  // alone.
  t.heldByDispatch = false;
  // Off forgets a waiting event; Stopped keeps it for a later On.
  if (state == TrapState::kOff) t.latched = false;
}

TrapState Events::state(TrapId trap) const {
  return at(trap).state;
}

void Events::setSoftKeys(TrapState state) {
  for (int n = 1; n <= 10; ++n) setState(FunctionKey(n), state);
}

bool Events::latched(TrapId trap) const {
  return at(trap).latched;
}

bool Events::takes(const Trap& trap, const KeyEvent& key) const {
  switch (trap.kind) {
    case Trap::Kind::kFunctionKey:
      // With a modifier held the press is not taken here, which leaves Shift+F1, say, to a chord.
      return key.functionKey() == trap.functionKey && !key.ctrl && !key.alt && !key.shift;
    case Trap::Kind::kChord:
      return trap.chord.matches(key);
    case Trap::Kind::kSerial:
    case Trap::Kind::kTermination:
      return false;
  }
  return false;
}

bool Events::offerKey(const KeyEvent& key) {
  // The first taker in table order gets the press alone, so a chord on plain F1 sees it only while
  // the F1 trap is Off. The latch is a flag: two presses before a dispatch run the handler once.
  for (Trap& t : traps_) {
    if (t.state == TrapState::kOff || !takes(t, key)) continue;
    t.latched = true;
    return true;
  }
  return false;
}

void Events::serialArrived() {
  Trap& t = traps_[kSerialIndex];
  if (t.state != TrapState::kOff) t.latched = true;
}

bool Events::requestTermination() {
  Trap& t = traps_[kTerminationIndex];
  if (t.state == TrapState::kOff) return false;
  t.latched = true;
  return true;
}

int Events::firstDispatchable() const {
  for (int i = 0; i < static_cast<int>(traps_.size()); ++i) {
    const Trap& t = traps_[i];
    // A latched trap that has no handler is passed over and stays latched until one is bound.
    if (t.latched && t.state == TrapState::kOn && t.handler) return i;
  }
  return -1;
}

bool Events::dispatchable() const {
  return firstDispatchable() >= 0;
}

// Holds a trap while its handler runs and turns it On again afterwards, on return and on an
// abandon alike, unless the handler set the trap's state itself.
class Events::DispatchHold {
 public:
  DispatchHold(Events& events, int index) : events_(events), index_(index) {
    Trap& t = events_.traps_[index_];
    // Cleared before the handler runs, so that a press during it latches anew and is dispatched
    // afterwards.
    t.latched = false;
    t.state = TrapState::kStopped;
    t.heldByDispatch = true;
  }
  ~DispatchHold() {
    // Looked up again by index, because the handler may have added a trap and moved the table.
    Trap& t = events_.traps_[index_];
    if (t.heldByDispatch) {
      t.heldByDispatch = false;
      t.state = TrapState::kOn;
    }
  }
  DispatchHold(const DispatchHold&) = delete;
  DispatchHold& operator=(const DispatchHold&) = delete;

 private:
  Events& events_;
  int index_;
};

void Events::service() {
  // Searches from the start after each handler: if F1 is latched while F5's handler runs, it goes
  // ahead of a waiting serial event. A handler may itself reach this loop; its own trap is Stopped
  // then and is not entered again unless it was switched On.
  for (int i = firstDispatchable(); i >= 0; i = firstDispatchable()) {
    DispatchHold hold(*this, i);
    Handler handler = traps_[i].handler;  // a copy: the handler may rebind its own trap
    handler();
  }
}

}  // namespace platform
