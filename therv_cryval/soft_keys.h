#pragma once
// The soft keys of THERV's and CRYVAL's screens. A screen offers some keys (a label and what the
// key does); the exchanges hold them while a command is on its way and let them go afterwards.
// Only the keys the screen offers are ever switched on or held: any other key is off, so a press
// of it is not kept and cannot act later on another screen (a calibration begun on a furnace that
// is still hot, an end during the cool-down).

#include <cstdint>
#include <functional>
#include <string_view>

#include "therv_cryval/state.h"

namespace therv_cryval {

// A set of soft keys, bit n for Fn.
using SoftKeySet = std::uint16_t;
constexpr SoftKeySet Keys(std::initializer_list<int> keys) {
  SoftKeySet set = 0;
  for (int n : keys) set = static_cast<SoftKeySet>(set | (1u << n));
  return set;
}
inline constexpr SoftKeySet kAllSoftKeys = Keys({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});

// Fn labelled, bound to `handler` and switched on; the screen offers it from now on.
void OfferKey(TemperatureState& state, int n, std::string_view label,
              std::function<void()> handler);
// Fn off with an empty label; no longer offered.
void WithdrawKey(TemperatureState& state, int n);
// Nothing offered: every soft key off with an empty label (the key line stays as it is).
void WithdrawAllKeys(TemperatureState& state);
// The offered keys among `keys` held (a press waits) or switched on again.
void HoldKeys(TemperatureState& state, SoftKeySet keys);
void ReleaseKeys(TemperatureState& state, SoftKeySet keys);
bool Offered(const TemperatureState& state, int n);

}  // namespace therv_cryval
