#pragma once
// Event traps: the function keys, user-defined key combinations, the serial line's
// byte-arrival event and the request to end the program (the termination event), each bound to a
// handler and switched Off, On or Stopped (held).
//
// A press (or an arrival) while its trap is On or Stopped is latched; a latched event is
// dispatched at the next service point once its trap is On. While a handler runs its own trap
// is held, and it is turned On again when the handler ends, by returning or by abandoning,
// unless the handler set that trap's state itself. Service points are the waits of
// platform/pc.h, so handlers run nested exactly where the programs wait.
//
// The termination event is how the system's request to end (SIGTERM, SIGINT, SIGHUP, turned into
// it by platform/termination_signals.h on the real machine; `requestTermination` in tests) reaches
// the program: latched and dispatched like any other trap, so the program ends through its own
// end (switching the instrument off, closing its files). While its trap is Off nothing takes
// the request, and the real machine ends the process as the signal always did.

#include <functional>
#include <vector>

#include "platform/keyboard.h"

namespace platform {

enum class TrapState { kOff, kOn, kStopped };

// A key combination a user-defined trap takes, with what it asks of the lock states.
struct KeyChord {
  enum class Lock { kAny, kOn, kOff };
  int scan = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  Lock numLock = Lock::kAny;
  Lock capsLock = Lock::kAny;

  bool matches(const KeyEvent& key) const;
};

struct TrapId {
  int index = -1;
  friend bool operator==(TrapId, TrapId) = default;
};

class Events {
 public:
  using Handler = std::function<void()>;

  Events();

  static TrapId FunctionKey(int n);  // F1..F12
  static TrapId SerialArrival();
  static TrapId Termination();

  TrapId addKeyTrap(const KeyChord& chord);
  void bind(TrapId trap, Handler handler);
  void setState(TrapId trap, TrapState state);
  TrapState state(TrapId trap) const;
  // The same state for F1..F10, the soft keys.
  void setSoftKeys(TrapState state);

  // A key press from the keyboard: true when a trap takes it (latched or, while the trap is
  // On or Stopped, swallowed); false when it belongs in the type-ahead buffer.
  bool offerKey(const KeyEvent& key);
  // Bytes came in on the serial line.
  void serialArrived();
  // The system asks the program to end. Latched while the termination trap is On or Stopped
  // (true); false while it is Off, when nothing takes the request. Several requests before the
  // handler runs are one.
  bool requestTermination();

  // Dispatches every latched event whose trap is On, in trap order, until none is left.
  // Handlers may abandon; the exception passes through with the trap states restored.
  void service();
  bool dispatchable() const;
  bool latched(TrapId trap) const;

 private:
  struct Trap {
    enum class Kind { kFunctionKey, kSerial, kTermination, kChord };
    Kind kind = Kind::kFunctionKey;
    int functionKey = 0;
    KeyChord chord;
    Handler handler;
    TrapState state = TrapState::kOff;
    bool latched = false;
    bool heldByDispatch = false;
  };
  class DispatchHold;

  bool takes(const Trap& trap, const KeyEvent& key) const;
  int firstDispatchable() const;
  Trap& at(TrapId id);
  const Trap& at(TrapId id) const;

  std::vector<Trap> traps_;
};

}  // namespace platform
