#pragma once
// The soft keys a screen offers, and the one way a running step holds them.
//
// A screen offers some of F1 to F10 (its key table's enabled keys, or the keys it offers one by
// one while it runs); only those are ever held or switched on again, so a key the screen does
// not offer stays off and a press of it is not kept for a later screen. A `KeyHold` holds the
// offered keys it is given for its scope: a press waits and is serviced once the key is on
// again. The program-wide keys (Ctrl+Q, the termination request, the service combination) are
// never held.

#include <cstdint>
#include <exception>
#include <initializer_list>

namespace core {

struct ProgramCore;

// A set of soft keys, bit n for Fn (F1 to F11).
using SoftKeySet = std::uint16_t;
constexpr SoftKeySet Keys(std::initializer_list<int> keys) {
  SoftKeySet set = 0;
  for (int n : keys) set = static_cast<SoftKeySet>(set | (1u << n));
  return set;
}
inline constexpr SoftKeySet kAllSoftKeys = Keys({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
constexpr bool Contains(SoftKeySet set, int n) {
  return ((set >> n) & 1u) != 0;
}

class KeyHold {
 public:
  // How the held keys wait: held (a press waits for the key to come on again), or withdrawn
  // until the next screen binds its keys (off with a blank label, a press not kept): the
  // abandon keys' recovery and a job's keys.
  enum class Kind { kHeld, kWithdrawn };

  // The offered keys among `keys` held; nothing once the program's fatal end has begun.
  KeyHold(ProgramCore& core, SoftKeySet keys, Kind kind = Kind::kHeld);
  // Those it held and still releases switched on again, when its scope is left by returning
  // and the program is not ending. An abandon through the hold leaves them as they are, for
  // the screen it continues at to bind. Trap states only: nothing is drawn, sent or written.
  ~KeyHold();
  KeyHold(const KeyHold&) = delete;
  KeyHold& operator=(const KeyHold&) = delete;

  // At the end only the held keys among `keys` go on again; the rest stay held for a later
  // release (a press of them keeps waiting).
  void releaseOnly(SoftKeySet keys) { releasing_ = static_cast<SoftKeySet>(releasing_ & keys); }

 private:
  ProgramCore& core_;
  SoftKeySet releasing_ = 0;
  Kind kind_;
  int unwinding_ = std::uncaught_exceptions();
};

}  // namespace core
