/*
 * Plays the instrument's side of the serial line: bytes from the program go in with their time of
 * arrival, and reply bytes come out when they fall due. Each byte passes through the parser, and a
 * completed command is executed at once: its whole reply is computed, altered by the configured
 * faults and queued with a due time per byte. The queue stays in time order because a reply starts
 * no earlier than busyUntil_, the end of the one before. Times inside are whole microseconds, and
 * the thermal model counts from origin_, the first moment the bridge is used. Measurements also
 * keep track of which axis or position the specimen lies in, and move on only after a block the
 * program would accept.
 */
#include "simulator/bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "simulator/blocks.h"

namespace simulator {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kStatusTextLength = 17;
constexpr std::size_t kVersionReplyLength = 58;

// Whole microseconds make comparisons and sums of due times exact, which repeated additions of
// fractional seconds would not be.
std::int64_t ToMicros(platform::Instant t) {
  return std::llround(t * 1e6);
}
platform::Instant FromMicros(std::int64_t us) {
  return static_cast<double>(us) / 1e6;
}

// Cuts a text that is too long and fills a short one with spaces, so the result has exactly the
// given length.
std::string Padded(std::string_view text, std::size_t length) {
  std::string s(text.substr(0, std::min(text.size(), length)));
  s.resize(length, ' ');
  return s;
}

// The version reply: the text in 56 characters and CR LF, 58 bytes read as one block.
std::string VersionReply(std::string_view text) {
  return Padded(text, kVersionReplyLength - 2) + "\r\n";
}

// Bytes as a readable log text: control and high bytes as \r, \n, \xNN.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    // Without the unsigned conversion a byte such as 0xE9 would be negative and print as a
    // sign-extended number instead of \xE9.
    auto c = static_cast<unsigned char>(ch);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      // The backslash itself is written as \x5C, so an escape in the log cannot be confused with
      // text the line really carried.
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

bool EndsWithCrLf(const std::string& s) {
  return s.size() >= 2 && s[s.size() - 2] == '\r' && s.back() == '\n';
}

// Whether the block carries a word that the programs' block reader takes for an error and stops
// at (out of range, level or position error, and in a rotator block the timing error); the range
// words, at the start and after each restart, are not looked at.
bool CarriesErrorWord(const std::vector<std::uint16_t>& words, bool bulk) {
  // Starts at 1 because word 0 is the block's range word, whose value could equal an error word.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::uint16_t w = words[i];
    if (w == kRestartWord) {
      ++i;  // the range word that follows
      continue;
    }
    if (w == kOutOfRangeWord || w == kLevelErrorWord || (!bulk && w == kTimingErrorWord)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// A status reply is 19 bytes: 17 characters of text, cut or padded, then CR LF.
std::string StatusLine(std::string_view text) {
  return Padded(text, kStatusTextLength) + "\r\n";
}

Bridge::Bridge(Config config)
    : config_(std::move(config)),
      noise_(config_.seed),
      thermal_(config_),
      parser_(std::llround(config_.heatingDigitsTimeout * 1e6)),
      pot_(config_.initialPot),
      field_(FieldFromPot(config_.initialPot, config_.fieldNonlinearity)),
      load_(config_.load) {}

// A configured axis becomes the current turn, and clearing advanceAxis_ makes the next measurement
// use it rather than the one after it. With axes 1, 2, 3 and axis 2 asked for, axisTurn_ becomes
// 1. An axis outside the list is held to 1..3 and used for one measurement, leaving the turn where
// it was.
void Bridge::setNextAxis(int axis) {
  auto it = std::find(config_.axes.begin(), config_.axes.end(), axis);
  if (it != config_.axes.end()) {
    axisTurn_ = static_cast<std::size_t>(it - config_.axes.begin());
    advanceAxis_ = false;
    axisOverride_.reset();
  } else {
    axisOverride_ = std::clamp(axis, 1, 3);
  }
}

void Bridge::setNextPosition(int position) {
  positionTurn_ = std::clamp(position, 1, 15) - 1;
}

double Bridge::elapsed(std::int64_t micros) const {
  return origin_ ? static_cast<double>(micros - *origin_) / 1e6 : 0.0;
}

// Asking for the temperature before any byte has arrived also fixes origin_, so the thermal clock
// starts here.
double Bridge::temperature(platform::Instant at) {
  std::int64_t us = ToMicros(at);
  if (!origin_) origin_ = us;
  return thermal_.temperature(elapsed(us));
}

int Bridge::occurrences(const std::string& command) const {
  auto it = occurrences_.find(command);
  return it == occurrences_.end() ? 0 : it->second;
}

// Computed from k each time, so rounding does not add up along a block: at 9600 baud bytes 1 and 2
// lie 1042 and 2083 microseconds after byte 0.
std::int64_t Bridge::byteOffset(std::size_t k) const {
  // Ten bit times a byte (start, eight data bits, stop).
  return std::llround(static_cast<double>(k) * 1e7 / config_.baud);
}

void Bridge::note(std::int64_t micros, bool fromProgram, const std::string& text) {
  if (log_) log_(LogEntry{FromMicros(micros), fromProgram, text});
}

// The bytes of one call all count as arriving at the same instant.
void Bridge::receive(std::string_view bytes, platform::Instant at) {
  std::int64_t us = ToMicros(at);
  if (!origin_) origin_ = us;
  for (char c : bytes) takeByte(c, us);
}

void Bridge::takeByte(char c, std::int64_t us) {
  // One byte may settle more than one command. Dropped ones are logged but neither executed nor
  // counted as occurrences.
  for (const ParsedCommand& parsed : parser_.take(c, us)) {
    if (parsed.dropped) {
      note(us, true, parsed.note);
    } else {
      execute(parsed.command, parsed.argument, us);
    }
  }
}

void Bridge::execute(const std::string& command, const std::string& argument, std::int64_t us) {
  // Counted before the faults and load changes are matched, so the first use of a command is
  // occurrence 1.
  int occurrence = ++occurrences_[command];
  commandAt_ = us;
  if (command == "F") {
    note(us, true, "F " + std::to_string(static_cast<unsigned char>(argument[0])));
  } else if (command == "H") {
    note(us, true, "H " + argument);
  } else {
    note(us, true, Printable(command));
  }

  if (command == "S") {
    // Stop: whatever of the running reply is not on the line yet is never sent. A measurement
    // cut short is one the operator repeats with the specimen as it lies.
    bool cut = false;
    // The queue is in time order, so what is still unsent lies at its back. A byte due exactly now
    // counts as sent and stays.
    while (!queue_.empty() && queue_.back().micros > us) {
      queue_.pop_back();
      cut = true;
    }
    // The flags were set when the measurement's reply was computed, before its bytes went out, so
    // a stop has to take them back.
    if (cut) advanceAxis_ = advancePosition_ = false;
    // Otherwise the next reply would wait for the end of bytes that have just been removed.
    busyUntil_ = us;
  }

  std::vector<const Fault*> faults;
  for (const Fault& f : config_.faults) {
    if (f.when.matches(command, occurrence)) faults.push_back(&f);
  }

  // A command that comes during a reply waits for its end, and then its action time passes.
  // Arriving at 1.0 s with the line busy until 1.5 s and an action time of 0.2 s, its reply starts
  // at 1.7 s.
  std::int64_t start = std::max(us, busyUntil_) + std::llround(config_.actionTime(command) * 1e6);
  // This changes the bridge's state (field, power, range, turns) even if a fault below silences or
  // replaces the reply.
  Reply reply = makeReply(command, argument, occurrence, start, faults);

  // Faults on the line, in a fixed order: a replacement text first, then its shape.
  std::int64_t delay = 0;
  std::vector<std::size_t> readErrors;
  bool silent = false;
  for (const Fault* f : faults) {
    if (f->kind == FaultKind::kText) {
      reply.line = StatusLine(f->text);
      reply.block.clear();
      reply.blockWords = 0;
    }
  }
  for (const Fault* f : faults) {
    switch (f->kind) {
      case FaultKind::kLength: {
        std::size_t n = static_cast<std::size_t>(f->count);
        // The line end is kept and the text before it stretched or cut: a length of 21 turns the
        // 17 characters into 19 plus CR LF. At length 1 just the CR remains, at 0 nothing.
        if (EndsWithCrLf(reply.line)) {
          std::string body = reply.line.substr(0, reply.line.size() - 2);
          reply.line = Padded(body, n >= 2 ? n - 2 : 0) + "\r\n";
          reply.line.resize(n);
        } else {
          reply.line = Padded(reply.line, n);
        }
        break;
      }
      case FaultKind::kMissingLf:
        if (!reply.line.empty() && reply.line.back() == '\n') reply.line.pop_back();
        break;
      default:
        break;
    }
  }
  // Junk goes in front after the line has its final length, so it is not counted in that length.
  // Several delays add up.
  for (const Fault* f : faults) {
    switch (f->kind) {
      case FaultKind::kJunk:
        reply.line = f->text + reply.line;
        break;
      case FaultKind::kSilence:
        silent = true;
        break;
      case FaultKind::kDelay:
        delay += std::llround(f->seconds * 1e6);
        break;
      case FaultKind::kReadError:
        readErrors.push_back(static_cast<std::size_t>(f->count));
        break;
      default:
        break;
    }
  }

  std::string bytes = silent ? std::string() : reply.line + reply.block;
  for (const Fault* f : faults) {
    // (A babble without bytes has nothing to repeat; the configuration refuses one.)
    if (f->kind != FaultKind::kBabble || silent || f->text.empty()) continue;
    // A line that never falls quiet: the noise follows the reply byte after byte.
    const auto count = static_cast<std::size_t>(f->seconds * config_.baud / 10);
    for (std::size_t k = 0; k < count; ++k) bytes += f->text[k % f->text.size()];
  }
  // Added after the reply was made, so a delayed temperature reading or measurement still shows
  // the state at the undelayed start.
  start += delay;
  if (bytes.empty()) {
    note(start, false, silent ? "(silence)" : "(no reply)");
    busyUntil_ = std::max(busyUntil_, start);
    return;
  }
  std::string summary = Printable(reply.line);
  if (reply.blockWords > 0 && !silent) {
    summary += " + block of " + std::to_string(reply.blockWords) + " words";
  }
  note(start, false, summary);
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    Byte b{static_cast<std::uint8_t>(bytes[k])};
    // Read errors are numbered from 1 over the bytes as sent, with any junk in front included.
    b.readError = std::find(readErrors.begin(), readErrors.end(), k + 1) != readErrors.end();
    queue_.push_back(Scheduled{start + byteOffset(k), b});
  }
  // One byte time past the start of the last byte, so a reply that follows directly cannot overlap
  // it.
  busyUntil_ = start + byteOffset(bytes.size());
}

// Carries out the command and gives its undisturbed reply; the faults on the line are left to
// execute, those inside a block to measure.
Bridge::Reply Bridge::makeReply(const std::string& command, const std::string& argument,
                                int occurrence, std::int64_t start,
                                const std::vector<const Fault*>& faults) {
  Reply r;
  const bool cryostat = config_.device == TemperatureDevice::kCryostat;
  if (command == "XV") {
    r.line = VersionReply(config_.versionText);
  } else if (command == "A" || command == "B") {
    r = measure(command == "B", occurrence, start, faults);
  } else if (command == "F") {
    // The argument is a raw byte, so the setting runs from 0 to 255 and must not be read as a
    // signed character.
    pot_ = static_cast<unsigned char>(argument[0]);
    field_ = FieldFromPot(pot_, config_.fieldNonlinearity);
    r.line = StatusLine(config_.reply("F"));
  } else if (command == "H") {
    // The power changes when the command arrived, not at the start of the reply, which may have to
    // wait for an earlier one.
    thermal_.setPower(elapsed(commandAt_), std::stoi(argument));
    r.line = StatusLine(config_.reply("H"));
  } else if (command == "R" || (command.size() == 1 && command[0] >= '1' && command[0] <= '4')) {
    // 0 stands for automatic ranging, which measure tests for.
    manualRange_ = command == "R" ? 0 : command[0] - '0';
    r.line = StatusLine(config_.reply(command));
  } else if (command == "Y") {
    r.line = StatusLine(cryostat ? "** CRYOSTAT READY" : config_.reply("Y"));
  } else if (command == "XP1") {
    r.line = cryostat ? "1" : "0";  // one character, no line end
  } else if (command == "C") {
    // Once the scripted replies are used up, cooling is reported as good.
    bool ok =
        coolingReplies_ >= config_.coolingScript.size() || config_.coolingScript[coolingReplies_];
    ++coolingReplies_;
    r.line = StatusLine(ok ? "** COOLING IS OK" : "E8 BAD COOLING");
  } else if (command == "T") {
    if (config_.device == TemperatureDevice::kNone) {
      r.line = StatusLine("E5 SENSOR ERROR");
    } else {
      const SensorLaw& law = cryostat ? config_.cryostat.sensor : config_.furnace.sensor;
      double reading = SensorReading(thermal_.temperature(elapsed(start)), law);
      // Five digits whatever the law gives (a law that yields no number reads as the top).
      const long value =
          std::isfinite(reading) ? std::lround(std::clamp(reading, 0.0, 99999.0)) : 99999;
      char text[8];
      std::snprintf(text, sizeof text, "%05ld", value);
      r.line = StatusLine(text);
    }
  } else {
    // A command the bridge does not know goes unanswered.
    std::string text = config_.reply(command);
    // With no configured text the line stays empty, and execute logs that there was no reply.
    if (!text.empty()) r.line = StatusLine(text);
  }
  return r;
}

// Works out what the bridge would sense for the load in place, turns it into sample units, picks
// the range and has the block built. At the end it decides whether the program will accept the
// block, which governs whether the next specimen measurement moves on to another axis or position.
Bridge::Reply Bridge::measure(bool bulk, int occurrence, std::int64_t start,
                              const std::vector<const Fault*>& faults) {
  const std::string command = bulk ? "B" : "A";
  bool turnedAxis = false, turnedPosition = false;
  Load load = load_;
  int axis = 0, position = 0;
  // A change holds for this measurement alone, since load_ is not touched. If several match, the
  // last one wins.
  for (const LoadChange& change : config_.loads) {
    if (change.when.matches(command, occurrence)) {
      load = change.load;
      axis = change.axis;
      position = change.position;
    }
  }

  double factor = 1;  // the specimen's temperature dependence
  if (config_.device != TemperatureDevice::kNone) {
    factor = Interpolate(config_.temperatureFactor, thermal_.temperature(elapsed(start)));
  }
  const SymmetricTensor specimen =
      Scaled(config_.tensor, factor * config_.actualVolume / config_.nominalVolume);

  // The specimen, standard and holder signals grow with the field, so a field of 150 halves them;
  // noise and drift do not, hence the two factors below.
  const double fieldRatio = field_ / 300;
  const double gain = bulk ? config_.bulkGain : config_.anisotropyGain;
  // Sample units in range 1 per SI of signal, and per SI of the bridge's own noise and drift.
  const double perSi = fieldRatio / (gain * BlockScale(config_.scaleBase, 1));
  const double perSiElectronic = 1 / (gain * BlockScale(config_.scaleBase, 1));

  BlockPlan plan;
  plan.bulk = bulk;
  plan.level = config_.zeroLevel;
  plan.noise = config_.noise * perSiElectronic;
  double peak;
  if (bulk) {
    double value = 0;
    switch (load) {
      case Load::kSpecimen: {
        std::array<double, 3> n{1, 0, 0};
        if (config_.bulkDirection == BulkDirection::kFifteenPositions) {
          // A position given by the load change moves the turn itself, so later measurements go on
          // from there. Otherwise the turn advances if the last block was accepted, and 15 is
          // followed by 1.
          if (position > 0) {
            positionTurn_ = position - 1;
          } else if (advancePosition_) {
            positionTurn_ = (positionTurn_ + 1) % 15;
          }
          n = PositionDirection(positionTurn_ + 1);
          turnedPosition = true;
        }
        value = config_.bulkDirection == BulkDirection::kMean
                    ? (specimen.k11 + specimen.k22 + specimen.k33) / 3
                    : DirectionalSusceptibility(specimen, n);
        value += config_.holderBulk;
        break;
      }
      case Load::kStandard:
        value = config_.standardMax + config_.holderBulk;
        break;
      case Load::kHolder:
        value = config_.holderBulk;
        break;
      case Load::kNothing:
        break;
    }
    plan.step = value * perSi;
    plan.driftPerReading = config_.drift / 1000 * perSiElectronic;
    // The step plus the drift reached by the last reading bounds the signal whatever their signs,
    // so the automatic range allows for the end of the block too.
    peak = std::fabs(plan.step) +
           std::fabs(plan.driftPerReading) * BulkReadingTime(kBulkReadings, false);
  } else {
    CosSin pair;
    switch (load) {
      case Load::kSpecimen: {
        int a = axis;
        // The load change's axis comes first, then the one-time override, then the turn. An
        // override not needed here stays pending.
        if (a == 0 && axisOverride_) {
          a = *axisOverride_;
          axisOverride_.reset();
        } else if (a == 0) {
          // The move is made just before measuring, so a refused or stopped block can still hold
          // it back.
          if (advanceAxis_) axisTurn_ = (axisTurn_ + 1) % config_.axes.size();
          a = config_.axes[axisTurn_];
          turnedAxis = true;
        }
        pair = RotatorPair(specimen, a);
        break;
      }
      case Load::kStandard:
        pair = {(config_.standardMax - config_.standardMin) / 2, 0};
        break;
      case Load::kHolder:
      case Load::kNothing:
        break;
    }
    // With the holder alone the pair is still zero here, so it becomes the holder's own signal.
    // With nothing in place there is no holder either.
    if (load != Load::kNothing) {
      pair.c += config_.holderCosine;
      pair.s += config_.holderSine;
    }
    CosSin raw = TurnBack(pair, config_.phaseDegrees / kDegreesPerRadian);
    plan.cosine = raw.c * perSi;
    plan.sine = raw.s * perSi;
    // The amplitude of a cos + b sin: 3 and 4 give a peak of 5.
    peak = std::hypot(plan.cosine, plan.sine);
  }
  // A range set by hand wins. Otherwise the zero level takes its share of the full scale, and the
  // lower bound of 1 keeps the room positive even if the level uses it all up.
  plan.range = manualRange_ > 0
                   ? manualRange_
                   : AutoRange(peak, std::max(config_.fullScale - std::fabs(plan.level), 1.0));

  BlockFaults bf;
  // These faults hold one setting each, so of two of the same kind the later one counts.
  for (const Fault* f : faults) {
    switch (f->kind) {
      case FaultKind::kRestart:
        bf.restartAt = f->count;
        bf.restartRange = f->range;
        break;
      case FaultKind::kErrorWord:
        bf.errorAt = f->count;
        bf.errorWord = static_cast<std::uint16_t>(f->word & 0xFFFF);
        bf.continueAfterError = f->continueBlock;
        break;
      case FaultKind::kRangeWord:
        bf.rangeWord = static_cast<std::uint16_t>(f->word & 0xFFFF);
        break;
      case FaultKind::kStall:
        bf.stallAt = f->count;
        break;
      default:
        break;
    }
  }
  std::vector<std::uint16_t> words = BuildBlockWords(plan, bf, noise_);

  // Whether the program takes this block as a measurement: not when the line fails or the block
  // never ends, nor with a range word of 0 (for a bulk block, the hand-turned positions, with a
  // range word below 1), nor when an error word cut it: the programs refuse such a block and
  // measure again, so the operator leaves the specimen as it lies (its axis or position).
  bool taken = !CarriesErrorWord(words, bulk);
  if (bf.rangeWord) {
    // The word is judged as a signed number: 0xFFFF is -1, which spoils a bulk block but not a
    // rotator block.
    auto w = static_cast<std::int16_t>(*bf.rangeWord);
    if (bulk ? w <= 0 : w == 0) taken = false;
  }
  // Text, silence and read errors are applied by execute after this method returns, so their
  // effect on acceptance has to be foreseen here.
  for (const Fault* f : faults) {
    switch (f->kind) {
      case FaultKind::kText:
      case FaultKind::kSilence:
      case FaultKind::kStall:
      case FaultKind::kReadError:
        taken = false;
        break;
      default:
        break;
    }
  }
  // Left alone when the standard, the holder or an explicitly chosen axis was measured, so such a
  // measurement does not disturb the specimen's sequence.
  if (turnedAxis) advanceAxis_ = taken;
  if (turnedPosition) advancePosition_ = taken;

  Reply r;
  r.line = StatusLine(bulk ? "** BULK" : "** ANISO");
  r.block = WordBytes(words);
  r.blockWords = static_cast<int>(words.size());
  return r;
}

std::optional<platform::Instant> Bridge::nextByteDue() const {
  if (queue_.empty()) return std::nullopt;
  return FromMicros(queue_.front().micros);
}

// Counts from 1, so byteDue(1) equals nextByteDue(). Gives nothing if fewer than k bytes are
// queued.
std::optional<platform::Instant> Bridge::byteDue(std::size_t k) const {
  if (k == 0 || k > queue_.size()) return std::nullopt;
  return FromMicros(queue_[k - 1].micros);
}

// Removes the bytes it returns, so each is handed out once. Stopping at the first byte not yet due
// is enough because the queue is in time order.
std::vector<Bridge::Byte> Bridge::takeDue(platform::Instant now) {
  std::vector<Byte> out;
  while (!queue_.empty() && platform::IsDue(FromMicros(queue_.front().micros), now)) {
    out.push_back(queue_.front().byte);
    queue_.pop_front();
  }
  return out;
}

}  // namespace simulator
