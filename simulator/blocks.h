#pragma once
// The data blocks that follow "** ANISO" and "** BULK": a range word, then sample words, with
// the restart, error and stall faults worked in where they are asked for.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/physics.h"

namespace simulator {

// The signal of one block, in sample units of range 1 (a block in range r carries a tenth of it
// per range above 1); the zero level is in sample units of whatever range.
struct BlockPlan {
  bool bulk = true;
  int range = 1;
  double step = 0;             // bulk: in-coil reading minus out-of-coil reading
  double driftPerReading = 0;  // bulk: change per reading period
  double cosine = 0;           // anisotropy: a in a cos + b sin
  double sine = 0;
  double level = 0;
  double noise = 0;  // rms per sample
};

// Where the faults strike, counted in sample words from the start of the block (the range and
// restart words are not counted).
struct BlockFaults {
  int restartAt = 0;     // a restart word in place of this sample; 0: none
  int restartRange = 0;  // the range after the restart; 0: the same
  int errorAt = 0;       // the error word in place of this sample; 0: none
  std::uint16_t errorWord = 0;
  bool continueAfterError = false;
  int stallAt = 0;                         // nothing from this sample on; 0: no stall
  std::optional<std::uint16_t> rangeWord;  // the first range word sent instead of the range
};

// The words of the block. A bulk block is three-phase (out, in, out); after a restart it is
// two-phase (in, out). An anisotropy block has 32 x revolutions + 8 samples in continuous phase.
// A sample beyond the converter's span ends the block with the out-of-range word.
std::vector<std::uint16_t> BuildBlockWords(const BlockPlan& plan, const BlockFaults& faults,
                                           NoiseSource& noise);

// The words as bytes on the wire, low byte first.
std::string WordBytes(const std::vector<std::uint16_t>& words);

}  // namespace simulator
