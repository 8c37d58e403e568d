#include "simulator/blocks.h"

#include <cmath>

namespace simulator {

namespace {

// The samples of one block segment, in its range, without noise.
std::vector<double> SegmentSignal(const BlockPlan& plan, int range, bool afterRestart) {
  const double unit = std::pow(10.0, range - 1);
  std::vector<double> out;
  if (plan.bulk) {
    out.reserve(kBulkReadings);
    for (int i = 1; i <= kBulkReadings; ++i) {
      double v = plan.driftPerReading * BulkReadingTime(i, afterRestart);
      if (BulkReadingInCoil(i, afterRestart)) v += plan.step;
      out.push_back(v / unit);
    }
  } else {
    int count = AnisotropySampleCount(range);
    out.reserve(count);
    for (int i = 1; i <= count; ++i) {
      out.push_back(HarmonicSample(plan.cosine, plan.sine, i) / unit);
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint16_t> BuildBlockWords(const BlockPlan& plan, const BlockFaults& faults,
                                           NoiseSource& noise) {
  std::vector<std::uint16_t> words;
  int range = plan.range;
  words.push_back(faults.rangeWord ? *faults.rangeWord : static_cast<std::uint16_t>(range));
  std::vector<double> signal = SegmentSignal(plan, range, false);
  std::size_t index = 0;  // within the segment
  bool restarted = false;
  int sample = 1;  // the number of the next sample word
  for (;;) {
    if (!restarted && faults.restartAt > 0 && sample == faults.restartAt) {
      restarted = true;
      if (faults.restartRange > 0) range = faults.restartRange;
      words.push_back(kRestartWord);
      words.push_back(static_cast<std::uint16_t>(range));
      signal = SegmentSignal(plan, range, true);
      index = 0;
      continue;
    }
    if (faults.stallAt > 0 && sample >= faults.stallAt) break;
    if (index >= signal.size()) break;
    double unit = std::pow(10.0, range - 1);
    double v = plan.level + signal[index++] + plan.noise / unit * noise.gaussian();
    if (faults.errorAt > 0 && sample == faults.errorAt) {
      words.push_back(faults.errorWord);
      if (!faults.continueAfterError) break;
      ++sample;
      continue;
    }
    // Beyond the converter (a signal of any size, even one that overflowed): out of range. The
    // span is tested on the real value, before it is converted.
    if (!(v >= kAdcMinSample - 0.5 && v < kAdcMaxSample + 0.5)) {
      words.push_back(kOutOfRangeWord);
      break;
    }
    const int s = static_cast<int>(std::lround(v));
    if (!InAdcSpan(s)) {
      words.push_back(kOutOfRangeWord);
      break;
    }
    words.push_back(SampleWord(s));
    ++sample;
  }
  return words;
}

std::string WordBytes(const std::vector<std::uint16_t>& words) {
  std::string out;
  out.reserve(words.size() * 2);
  for (std::uint16_t w : words) {
    out.push_back(static_cast<char>(w & 0xFF));
    out.push_back(static_cast<char>(w >> 8));
  }
  return out;
}

}  // namespace simulator
