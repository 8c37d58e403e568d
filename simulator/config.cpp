/*
 * Turns JSON text into a fully checked Config and supplies the default durations and status texts
 * that the text may override. A load starts from a default Config, parses the JSON, then walks the
 * tree with tables of handlers, one per known key, that write straight into the Config's fields.
 * Keys left out keep their defaults, while an unknown key, a wrong type or a number out of range
 * stops the load with a ConfigError naming the path of the key. That path is handed down from
 * reader to reader, growing by one key or list index at a time. A caller therefore gets either a
 * complete configuration or an exception, never a half-filled record.
 */
#include "simulator/config.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "simulator/physics.h"

namespace simulator {

using Json = nlohmann::json;

// The name must be equal, not merely a prefix: a selector for "XC1" with occurrences {2} matches
// the second "XC1" but neither the first one nor any "XC0". An empty list skips the number test.
bool OccurrenceSelector::matches(std::string_view cmd, int occurrence) const {
  if (cmd != command) return false;
  return occurrences.empty() ||
         std::find(occurrences.begin(), occurrences.end(), occurrence) != occurrences.end();
}

// These tables are filled before any file is read, so a file that sets one entry replaces that one
// and leaves the rest standing.
Config::Config() {
  // Believable durations: the rotator needs a while to go up or down and to spin the specimen
  // through its revolutions, the belt a few seconds to carry the specimen in and out of the
  // coil; the plain answers come at once. All lie well inside the programs' time limits.
  actionTimes = {
      {"e", 0.1}, {"t", 0.1},  {"XV", 0.1},  {"i", 2.0},   {"u", 2.0}, {"d", 2.0}, {"h", 0.2},
      {"R", 0.2}, {"1", 0.2},  {"2", 0.2},   {"3", 0.2},   {"4", 0.2}, {"Z", 5.0}, {"A", 8.0},
      {"B", 4.0}, {"S", 0.05}, {"F", 0.3},   {"H", 0.1},   {"Y", 0.2}, {"#", 4.0}, {"XP1", 1.0},
      {"C", 1.0}, {"T", 0.3},  {"XC0", 0.2}, {"XC1", 0.2},
  };
  // Texts stand here without padding or line end. "A", "B", "C", "T", "XV" and "XP1" have an
  // action time but no entry here, so reply() returns an empty string for them unless the file
  // adds one.
  replies = {
      {"e", "** BELT ENABLE"},    {"t", "** BELT DISABLE"},
      {"i", "** READY"},          {"u", "** LEVEL SET"},
      {"d", "** LEVEL HALT"},     {"h", "** BELT DISABLE"},
      {"R", "** AUTO RANGE"},     {"1", "** MANUAL RANGE"},
      {"2", "** MANUAL RANGE"},   {"3", "** MANUAL RANGE"},
      {"4", "** MANUAL RANGE"},   {"Z", "** END OF ZEROING"},
      {"S", "** STOP"},           {"F", "** FIELD SET"},
      {"H", "** HEATING SET"},    {"XC0", "** Cool test OFF"},
      {"XC1", "** Cool test ON"}, {"#", "** HX-3 READY"},
      {"Y", "** HX-3 READY"},
  };
}

// A command without an entry gets 0.1 s, not zero. Using find instead of operator[] keeps the
// method const and adds no entry for an unknown command.
double Config::actionTime(const std::string& command) const {
  auto it = actionTimes.find(command);
  return it == actionTimes.end() ? 0.1 : it->second;
}

// A missing entry and one configured as an empty text look the same to the caller.
std::string Config::reply(const std::string& command) const {
  auto it = replies.find(command);
  return it == replies.end() ? std::string() : it->second;
}

namespace {

// Every rejected value ends here, as in "bridge configuration /noise: a number is expected"; the
// root object has an empty path, which is left out with its blank. Callers rely on it not
// returning: ToBytes, for one, would otherwise go on with an unset code point and length.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw ConfigError("bridge configuration" + (where.empty() ? "" : " " + where) + ": " + what);
}

// JSON strings are UTF-8; the wire carries bytes. Code points up to 255 become one byte each,
// so junk and texts can hold any byte value ("\u0000", "\u00ff").
std::string ToBytes(const Json& j, const std::string& where) {
  if (!j.is_string()) Fail(where, "a text is expected");
  const std::string& s = j.get_ref<const std::string&>();
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    unsigned cp;
    std::size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      len = 2;
    } else {
      Fail(where, "only characters up to \\u00ff can go on the line");
    }
    // Two UTF-8 bytes can reach 0x7FF, so this test is still needed: U+0100, stored as C4 80,
    // decodes to 256 and would become a zero byte if it were narrowed.
    if (cp > 0xFF) Fail(where, "only characters up to \\u00ff can go on the line");
    out.push_back(static_cast<char>(cp));
    i += len;
  }
  return out;
}

// A bound as the messages print it: 1e-06, 0.5, 3600, 2147483647.
std::string BoundText(double v) {
  // Ten significant digits let 2147483647 print in full, where the usual six would give
  // 2.147483647 billion as 2.14748e+09. Sign, point and exponent still fit well within 32
  // characters.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// A number within [lo, hi]. Every number of the file has its range, so no value can overflow
// the arithmetic behind it (a reply never due, samples beyond any integer).
double Number(const Json& j, const std::string& where, double lo, double hi) {
  if (!j.is_number()) Fail(where, "a number is expected");
  const double v = j.get<double>();
  // Written as a negated "inside" so that a NaN, for which both comparisons are false, is refused
  // too. Both bounds are allowed values.
  if (!(v >= lo && v <= hi)) {
    Fail(where, "a number from " + BoundText(lo) + " to " + BoundText(hi) + " is expected, not " +
                    j.dump());
  }
  return v;
}

// A whole number within [lo, hi], tested before it is narrowed (4294967297 is no occurrence 1).
std::int64_t WholeNumber(const Json& j, const std::string& where, std::int64_t lo,
                         std::int64_t hi) {
  // This holds for signed and unsigned integers but not for floating-point numbers, so 3.0 is
  // refused although its value is whole.
  if (!j.is_number_integer()) Fail(where, "a whole number is expected");
  bool inside;
  // The parser stores non-negative numbers as unsigned, and they are compared as such:
  // 18446744073709551615 read as signed would be -1 and slip into a range such as -32768 to 65535.
  // The tests of hi and lo against zero come first so that a negative bound is never cast to a
  // huge unsigned one.
  if (j.is_number_unsigned()) {
    const std::uint64_t u = j.get<std::uint64_t>();
    inside = hi >= 0 && u <= static_cast<std::uint64_t>(hi) &&
             (lo <= 0 || u >= static_cast<std::uint64_t>(lo));
  } else {
    const std::int64_t v = j.get<std::int64_t>();
    inside = v >= lo && v <= hi;
  }
  if (!inside) {
    Fail(where, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                    " is expected, not " + j.dump());
  }
  // Lossless at this point, because the value has been shown to be no greater than hi, which is
  // itself a signed 64-bit number.
  return j.get<std::int64_t>();
}

// The same for the many numbers that an int holds.
int Integer(const Json& j, const std::string& where, int lo, int hi) {
  // The cast cannot lose anything, since both bounds are ints and the value lies between them.
  return static_cast<int>(WholeNumber(j, where, lo, hi));
}

// The ranges of the file's numbers: generous for every real instrument and specimen, narrow
// enough that nothing the bridge computes from them can overflow.
constexpr int kMaxOccurrence = 2147483647;
constexpr double kMaxSeconds = 3600;       // an action time or a delay: an hour
constexpr double kMaxSusceptibility = 10;  // SI: any specimen, holder or standard
constexpr double kColdest = -273.15;       // deg C
constexpr double kHottest = 2000;

// No conversion takes place: 0, 1 and "true" in quotes are all refused.
bool Boolean(const Json& j, const std::string& where) {
  if (!j.is_boolean()) Fail(where, "true or false is expected");
  return j.get<bool>();
}

using Handlers = std::map<std::string, std::function<void(const Json&, const std::string&)>>;

// Walks an object's keys; a key without a handler is a typing error in the file.
void ReadObject(const Json& j, const std::string& where, const Handlers& handlers) {
  // The JSON library keeps an object's keys sorted, so handlers run in alphabetical order and not
  // in the order of the file. A handler must not depend on another having run; checks that involve
  // several keys belong after this call, as ParseFault and ParseLoadChange do it.
  if (!j.is_object()) Fail(where, "an object is expected");
  for (auto it = j.begin(); it != j.end(); ++it) {
    auto h = handlers.find(it.key());
    std::string path = where + "/" + it.key();
    if (h == handlers.end()) Fail(path, "unknown key");
    h->second(it.value(), path);
  }
}

// Accepts a single number or a list: 2 gives {2} and [1, 3] gives {1, 3}. An empty list is
// accepted as well and then means every occurrence, just as when the key is left out.
std::vector<int> Occurrences(const Json& j, const std::string& where) {
  // Occurrences count from 1.
  std::vector<int> out;
  if (j.is_array()) {
    for (const Json& e : j) out.push_back(Integer(e, where, 1, kMaxOccurrence));
  } else {
    out.push_back(Integer(j, where, 1, kMaxOccurrence));
  }
  return out;
}

// The names are matched exactly, capitals included.
Load ParseLoad(const Json& j, const std::string& where) {
  static const std::map<std::string, Load> names = {{"specimen", Load::kSpecimen},
                                                    {"holder", Load::kHolder},
                                                    {"standard", Load::kStandard},
                                                    {"nothing", Load::kNothing}};
  auto it = names.find(ToBytes(j, where));
  if (it == names.end()) Fail(where, "one of specimen, holder, standard, nothing is expected");
  return it->second;
}

int Axis(const Json& j, const std::string& where) {
  return Integer(j, where, 1, 3);
}

// A handler that reads a number of [lo, hi] into `dst`.
auto NumberInto(double& dst, double lo, double hi) {
  // The target is held by reference and the bounds by value, so the handler must not outlive the
  // field it writes. Here the handlers live only as long as the ReadObject call they are passed
  // to. A refused number leaves the field as it was, since Number throws before the assignment.
  return [&dst, lo, hi](const Json& v, const std::string& p) { dst = Number(v, p, lo, hi); };
}

// Shared by furnace and cryostat. It writes into the device's existing law, so keys left out keep
// that device's own defaults: the cryostat's c stays -4.183e-12 where the furnace's is 0.
void ReadSensor(const Json& j, const std::string& where, SensorLaw& s) {
  ReadObject(j, where,
             {{"r0", NumberInto(s.r0, 1e-3, 1e6)},
              {"offset", NumberInto(s.offset, -1e5, 1e5)},
              {"a", NumberInto(s.a, -1, 1)},
              {"b", NumberInto(s.b, -1, 1)},
              {"c", NumberInto(s.c, -1, 1)}});
}

// Works in two steps, because "kind" decides which other keys are needed and may be read after
// them. First the parameters are stored as raw JSON, then the branch for the kind checks and
// converts the ones it uses. Parameters that the kind does not use are neither checked nor
// reported. A fault without a kind falls through to the last branch and is refused.
Fault ParseFault(const Json& j, const std::string& where) {
  Fault f;
  std::string kind;
  bool hasCommand = false;
  // Each of these starts as JSON null, which serves as "not given" below; an explicit null in the
  // file therefore counts as a missing key.
  Json sample, word, length, seconds, junk, text, code, byte, range, cont;
  ReadObject(j, where,
             {{"command",
               [&](const Json& v, const std::string& p) {
                 f.when.command = ToBytes(v, p);
                 hasCommand = true;
               }},
              {"occurrence", [&](const Json& v,
                                 const std::string& p) { f.when.occurrences = Occurrences(v, p); }},
              {"kind", [&](const Json& v, const std::string& p) { kind = ToBytes(v, p); }},
              {"sample", [&](const Json& v, const std::string&) { sample = v; }},
              {"word", [&](const Json& v, const std::string&) { word = v; }},
              {"length", [&](const Json& v, const std::string&) { length = v; }},
              {"seconds", [&](const Json& v, const std::string&) { seconds = v; }},
              {"junk", [&](const Json& v, const std::string&) { junk = v; }},
              {"text", [&](const Json& v, const std::string&) { text = v; }},
              {"code", [&](const Json& v, const std::string&) { code = v; }},
              {"byte", [&](const Json& v, const std::string&) { byte = v; }},
              {"range", [&](const Json& v, const std::string&) { range = v; }},
              {"continue", [&](const Json& v, const std::string&) { cont = v; }}});
  if (!hasCommand) Fail(where, "a fault names its command");
  // Returns a reference to the stored value, so it can be wrapped directly in Number, Integer or
  // ToBytes. The message names the missing key itself, since there is no path to a key that is not
  // there.
  auto need = [&](const Json& v, const char* key) -> const Json& {
    if (v.is_null()) Fail(where, std::string("this kind needs \"") + key + "\"");
    return v;
  };
  // Samples count from 1; no block has more than about a thousand.
  auto sampleNumber = [&]() {
    // Evaluated only in the branches that call it, so "sample" is demanded for restart, errorWord
    // and stall and for no other kind.
    return Integer(need(sample, "sample"), where + "/sample", 1, 100000);
  };
  if (kind == "silence") {
    f.kind = FaultKind::kSilence;
  } else if (kind == "delay") {
    f.kind = FaultKind::kDelay;
    f.seconds = Number(need(seconds, "seconds"), where + "/seconds", 0, kMaxSeconds);
  } else if (kind == "missingLf") {
    f.kind = FaultKind::kMissingLf;
  } else if (kind == "length") {
    f.kind = FaultKind::kLength;
    // A status line is 19 bytes; a few thousand show every way a length can be wrong.
    f.count = Integer(need(length, "length"), where + "/length", 0, 4096);
  } else if (kind == "junk") {
    f.kind = FaultKind::kJunk;
    f.text = ToBytes(need(junk, "junk"), where + "/junk");
  } else if (kind == "babble") {
    f.kind = FaultKind::kBabble;
    f.seconds = Number(need(seconds, "seconds"), where + "/seconds", 0, kMaxSeconds);
    // "junk" is optional here, unlike in the junk kind, and defaults to a single tilde. An
    // explicitly empty text is refused because repeating it would put nothing on the line.
    f.text = junk.is_null() ? std::string("~") : ToBytes(junk, where + "/junk");
    if (f.text.empty()) Fail(where + "/junk", "babble needs at least one byte");
  } else if (kind == "text") {
    f.kind = FaultKind::kText;
    f.text = ToBytes(need(text, "text"), where + "/text");
  } else if (kind == "zeroingError") {
    // Like badCooling and sensorError below, a shorthand for the text kind with a fixed status
    // text; the result is the same as spelling that text out with kind "text".
    f.kind = FaultKind::kText;
    f.text = "E7 ZEROING ERROR";
  } else if (kind == "badCooling") {
    f.kind = FaultKind::kText;
    f.text = "E8 BAD COOLING";
  } else if (kind == "sensorError") {
    f.kind = FaultKind::kText;
    int c = Integer(need(code, "code"), where + "/code", 5, 6);
    f.text = c == 5 ? "E5 SENSOR ERROR" : "E6 SENSOR ERROR";
  } else if (kind == "restart") {
    f.kind = FaultKind::kRestart;
    f.count = sampleNumber();
    // Without the key, f.range stays 0, which stands for the same range after the restart. Writing
    // 0 in the file is refused.
    if (!range.is_null()) {
      f.range = Integer(range, where + "/range", 1, 4);
    }
  } else if (kind == "errorWord") {
    f.kind = FaultKind::kErrorWord;
    f.count = sampleNumber();
    // The bounds admit both ways of writing 16 bits, signed and unsigned: -1 and 65535 are both
    // the pattern 0xFFFF. The number is stored as written and is not brought to one form here.
    f.word = Integer(need(word, "word"), where + "/word", -32768, 65535);  // a 16-bit word
    if (!cont.is_null()) f.continueBlock = Boolean(cont, where + "/continue");
  } else if (kind == "rangeWord") {
    f.kind = FaultKind::kRangeWord;
    f.word = Integer(need(word, "word"), where + "/word", -32768, 65535);
  } else if (kind == "stall") {
    f.kind = FaultKind::kStall;
    f.count = sampleNumber();
  } else if (kind == "readError") {
    f.kind = FaultKind::kReadError;
    f.count = Integer(need(byte, "byte"), where + "/byte", 1, 100000);  // from 1
  } else {
    Fail(where + "/kind", "unknown fault kind \"" + kind + "\"");
  }
  return f;
}

// Axis and position stay 0, the next in turn, when their keys are left out; a 0 in the file is
// refused by their ranges.
LoadChange ParseLoadChange(const Json& j, const std::string& where) {
  LoadChange c;
  bool hasCommand = false, hasLoad = false;
  ReadObject(j, where,
             {{"command",
               [&](const Json& v, const std::string& p) {
                 c.when.command = ToBytes(v, p);
                 hasCommand = true;
                 // Tested inside the handler so that the error carries the path of the command
                 // itself, such as /loads/0/command.
                 if (c.when.command != "A" && c.when.command != "B") {
                   Fail(p, "only \"A\" and \"B\" measure what is in the coil");
                 }
               }},
              {"occurrence", [&](const Json& v,
                                 const std::string& p) { c.when.occurrences = Occurrences(v, p); }},
              {"load",
               [&](const Json& v, const std::string& p) {
                 c.load = ParseLoad(v, p);
                 hasLoad = true;
               }},
              {"axis", [&](const Json& v, const std::string& p) { c.axis = Axis(v, p); }},
              {"position",
               [&](const Json& v, const std::string& p) { c.position = Integer(v, p, 1, 15); }}});
  // Can only be tested once all keys have been read. The flags are needed because the default load
  // is a valid one and would hide a missing key.
  if (!hasCommand || !hasLoad) Fail(where, "a load change names its command and its load");
  return c;
}

// Writes into `c` as it goes, so an exception leaves it partly changed; the caller has to discard
// it then, as ParseConfig does. The lambdas hold `c` by reference, which is sound because they are
// gone when this function returns.
void ReadConfig(const Json& root, Config& c) {
  auto num = NumberInto;
  ReadObject(
      root, "",
      {{"seed",
        [&](const Json& v, const std::string& p) {
          // Goes through WholeNumber because the upper bound, 2^32 - 1, does not fit the int that
          // Integer works with.
          c.seed = static_cast<std::uint32_t>(WholeNumber(v, p, 0, 4294967295LL));
        }},
       {"baud", [&](const Json& v, const std::string& p) { c.baud = Integer(v, p, 10, 1000000); }},
       {"scaleBase", num(c.scaleBase, 1e-6, 1e6)},
       // Sample units: the converter spans -8192 to 24000.
       {"fullScale", num(c.fullScale, 1, 32768)},
       {"zeroLevel", num(c.zeroLevel, kAdcMinSample, kAdcMaxSample)},
       {"noise", num(c.noise, 0, 1)},  // SI rms at 300 A/m
       {"drift", num(c.drift, -1, 1)},
       {"version", [&](const Json& v, const std::string& p) { c.versionText = ToBytes(v, p); }},
       {"heatingDigitsTimeout", num(c.heatingDigitsTimeout, 1e-3, kMaxSeconds)},
       {"actionTimes",
        [&](const Json& v, const std::string& p) {
          // Walked by hand instead of with ReadObject, because the keys are command names and any
          // name is accepted. Each one replaces or adds a single entry: {"A": 1} shortens "A" from
          // 8 s to 1 s and leaves "B" at 4 s.
          if (!v.is_object()) Fail(p, "an object is expected");
          for (auto it = v.begin(); it != v.end(); ++it) {
            c.actionTimes[it.key()] = Number(it.value(), p + "/" + it.key(), 0, kMaxSeconds);
          }
        }},
       {"replies",
        [&](const Json& v, const std::string& p) {
          if (!v.is_object()) Fail(p, "an object is expected");
          for (auto it = v.begin(); it != v.end(); ++it) {
            c.replies[it.key()] = ToBytes(it.value(), p + "/" + it.key());
          }
        }},
       {"gains",
        [&](const Json& v, const std::string& p) {
          ReadObject(v, p,
                     {{"bulk", num(c.bulkGain, 1e-6, 1e6)},
                      {"anisotropy", num(c.anisotropyGain, 1e-6, 1e6)},
                      {"phaseDegrees", num(c.phaseDegrees, -360, 360)}});
        }},
       {"field",
        [&](const Json& v, const std::string& p) {
          ReadObject(v, p,
                     {{"nonlinearity", num(c.fieldNonlinearity, -1, 1)},
                      {"initialPot", [&](const Json& w, const std::string& q) {
                         c.initialPot = Integer(w, q, 0, 255);  // a byte
                       }}});
        }},
       {"specimen",
        [&](const Json& v, const std::string& p) {
          ReadObject(
              v, p,
              {{"tensor",
                [&](const Json& w, const std::string& q) {
                  // The count is checked before the loop below indexes the list. All six
                  // components must be given; there is no changing just one.
                  if (!w.is_array() || w.size() != 6) {
                    Fail(q, "six components k11, k22, k33, k12, k23, k31 are expected");
                  }
                  SymmetricTensor& t = c.tensor;
                  // Ties list positions to fields. The off-diagonal order is k12, k23, k31, so a
                  // bad value for k23 is reported at /specimen/tensor/4. Reordering this array
                  // would silently swap components.
                  double* k[6] = {&t.k11, &t.k22, &t.k33, &t.k12, &t.k23, &t.k31};
                  for (int i = 0; i < 6; ++i) {
                    *k[i] = Number(w[i], q + "/" + std::to_string(i), -kMaxSusceptibility,
                                   kMaxSusceptibility);
                  }
                }},
               {"nominalVolume", num(c.nominalVolume, 1e-3, 1e4)},  // ccm
               {"actualVolume", num(c.actualVolume, 1e-3, 1e4)},
               {"temperatureFactor", [&](const Json& w, const std::string& q) {
                  if (!w.is_array()) Fail(q, "a list of [temperature, factor] pairs is expected");
                  // The file's list replaces the default curve as a whole; without the clear, its
                  // points would be appended behind the one at 700 deg C.
                  c.temperatureFactor.clear();
                  for (const Json& e : w) {
                    if (!e.is_array() || e.size() != 2) Fail(q, "[temperature, factor] expected");
                    c.temperatureFactor.emplace_back(Number(e[0], q, kColdest, kHottest),
                                                     Number(e[1], q, 0, 100));
                  }
                  // A list out of order is refused, not sorted: [[25, 1], [-200, 0.8]] fails. The
                  // order matters because the curve is interpolated from one point to the next.
                  if (!std::is_sorted(c.temperatureFactor.begin(), c.temperatureFactor.end())) {
                    Fail(q, "temperatures must rise");
                  }
                }}});
        }},
       {"holder",
        [&](const Json& v, const std::string& p) {
          ReadObject(v, p,
                     {{"bulk", num(c.holderBulk, -kMaxSusceptibility, kMaxSusceptibility)},
                      {"cosine", num(c.holderCosine, -kMaxSusceptibility, kMaxSusceptibility)},
                      {"sine", num(c.holderSine, -kMaxSusceptibility, kMaxSusceptibility)}});
        }},
       {"standard",
        [&](const Json& v, const std::string& p) {
          ReadObject(v, p,
                     {{"max", num(c.standardMax, -kMaxSusceptibility, kMaxSusceptibility)},
                      {"min", num(c.standardMin, -kMaxSusceptibility, kMaxSusceptibility)}});
        }},
       {"coil",
        [&](const Json& v, const std::string& p) {
          ReadObject(
              v, p,
              {{"load", [&](const Json& w, const std::string& q) { c.load = ParseLoad(w, q); }},
               {"axes",
                [&](const Json& w, const std::string& q) {
                  // An empty list is refused because successive rotating measurements take their
                  // axes from it in turn and would find none.
                  if (!w.is_array() || w.empty()) Fail(q, "a list of axes is expected");
                  c.axes.clear();
                  for (const Json& e : w) c.axes.push_back(Axis(e, q));
                }},
               {"bulkDirection", [&](const Json& w, const std::string& q) {
                  std::string d = ToBytes(w, q);
                  if (d == "axis1") {
                    c.bulkDirection = BulkDirection::kAxis1;
                  } else if (d == "mean") {
                    c.bulkDirection = BulkDirection::kMean;
                  } else if (d == "fifteenPositions") {
                    c.bulkDirection = BulkDirection::kFifteenPositions;
                  } else {
                    Fail(q, "one of axis1, mean, fifteenPositions is expected");
                  }
                }}});
        }},
       {"loads",
        [&](const Json& v, const std::string& p) {
          if (!v.is_array()) Fail(p, "a list is expected");
          for (std::size_t i = 0; i < v.size(); ++i) {
            // Entries are appended in file order to a list that starts empty, and the index
            // becomes part of the path, so a mistake in the second one is reported under /loads/1.
            c.loads.push_back(ParseLoadChange(v[i], p + "/" + std::to_string(i)));
          }
        }},
       {"temperature",
        [&](const Json& v, const std::string& p) {
          ReadObject(v, p,
                     {{"device",
                       [&](const Json& w, const std::string& q) {
                         // The device is chosen by this key alone. Giving a "furnace" or
                         // "cryostat" object fills that model but does not attach it, so a file
                         // for the cryostat has to name it here too.
                         std::string d = ToBytes(w, q);
                         if (d == "none") {
                           c.device = TemperatureDevice::kNone;
                         } else if (d == "furnace") {
                           c.device = TemperatureDevice::kFurnace;
                         } else if (d == "cryostat") {
                           c.device = TemperatureDevice::kCryostat;
                         } else {
                           Fail(q, "one of none, furnace, cryostat is expected");
                         }
                       }},
                      {"furnace",
                       [&](const Json& w, const std::string& q) {
                         FurnaceModel& f = c.furnace;
                         ReadObject(w, q,
                                    {{"ambient", num(f.ambient, kColdest, kHottest)},
                                     {"gain", num(f.gain, 0, 100)},  // deg C per power unit
                                     {"timeConstant", num(f.timeConstant, 1e-3, 1e7)},
                                     {"sensor", [&](const Json& s, const std::string& r) {
                                        ReadSensor(s, r, f.sensor);
                                      }}});
                       }},
                      {"cryostat",
                       [&](const Json& w, const std::string& q) {
                         CryostatModel& m = c.cryostat;
                         ReadObject(w, q,
                                    {{"bath", num(m.bath, kColdest, kHottest)},
                                     {"bathSeconds", num(m.bathSeconds, 0, 1e7)},
                                     {"ambient", num(m.ambient, kColdest, kHottest)},
                                     {"initial", num(m.initial, kColdest, kHottest)},
                                     {"gain", num(m.gain, 0, 100)},
                                     {"timeConstant", num(m.timeConstant, 1e-3, 1e7)},
                                     {"sensor", [&](const Json& s, const std::string& r) {
                                        ReadSensor(s, r, m.sensor);
                                      }}});
                       }},
                      {"coolingScript", [&](const Json& w, const std::string& q) {
                         if (!w.is_array()) Fail(q, "a list of \"ok\" and \"bad\" is expected");
                         // One entry per successive "C": ["bad", "ok"] becomes {false, true}, a
                         // failed cooling followed by a good one.
                         c.coolingScript.clear();
                         for (const Json& e : w) {
                           std::string s = ToBytes(e, q);
                           if (s != "ok" && s != "bad") Fail(q, "each entry is \"ok\" or \"bad\"");
                           c.coolingScript.push_back(s == "ok");
                         }
                       }}});
        }},
       {"faults", [&](const Json& v, const std::string& p) {
          if (!v.is_array()) Fail(p, "a list is expected");
          for (std::size_t i = 0; i < v.size(); ++i) {
            c.faults.push_back(ParseFault(v[i], p + "/" + std::to_string(i)));
          }
        }}});
}

}  // namespace

// Parsing and reading are separate steps. The callback only keeps track of the position for error
// messages; the values themselves are read from the finished tree by ReadConfig, whose
// ConfigErrors pass through unchanged.
Config ParseConfig(std::string_view json) {
  Json root;
  // Where the parser is, so a number that overflows even the parser's double ("1e500") is
  // reported at its key like every other mistake.
  struct Level {
    // One level per object or array that is still open; an object uses `key` and an array uses
    // `index`.
    bool array = false;
    std::string key;
    int index = -1;  // arrays: the element being read
  };
  std::vector<Level> path;
  auto callback = [&path](int, Json::parse_event_t event, Json& parsed) {
    // Counts a value that begins inside an array. Inside an object nothing is done, because the
    // key event has already recorded the place.
    auto enterValue = [&] {
      if (!path.empty() && path.back().array) ++path.back().index;
    };
    switch (event) {
      case Json::parse_event_t::object_start:
        // Must come before the push: the new object counts as an element of the array around it,
        // not of itself.
        enterValue();
        path.push_back({false, "", -1});
        break;
      case Json::parse_event_t::array_start:
        enterValue();
        path.push_back({true, "", -1});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!path.empty()) path.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!path.empty()) path.back().key = parsed.get<std::string>();
        break;
      case Json::parse_event_t::value:
        enterValue();
        break;
    }
    // Returning false would make the parser drop the value from the tree.
    return true;
  };
  try {
    root = Json::parse(json.begin(), json.end(), callback);
  } catch (const Json::exception& e) {
    std::string where;
    // Builds the same form of path as the readers do. In {"specimen": {"tensor": [0.001, 1e500]}}
    // the first number moves the index from -1 to 0, and the second fails before it is counted, so
    // 1 is added: /specimen/tensor/1. Outer arrays were counted when the inner container opened
    // and need no correction.
    for (std::size_t i = 0; i < path.size(); ++i) {
      const Level& l = path[i];
      // The innermost array is at the element being read (not yet counted when it is a number).
      const int index = l.array && i + 1 == path.size() ? l.index + 1 : l.index;
      where += "/" + (l.array ? std::to_string(index) : l.key);
    }
    // Only a number too large gets the path. Other parser errors are mistakes of syntax, and the
    // library's own message already tells where in the text they are.
    if (dynamic_cast<const Json::out_of_range*>(&e)) {
      Fail(where, std::string("a number beyond any range: ") + e.what());
    }
    throw ConfigError(std::string("bridge configuration is not valid JSON: ") + e.what());
  }
  // Starts from the defaults, which is why "{}" is a complete configuration.
  Config c;
  ReadConfig(root, c);
  return c;
}

Config LoadConfigFile(const std::string& path) {
  // Binary mode passes the bytes on unchanged, without translated line ends.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError("cannot read the bridge configuration " + path);
  std::ostringstream text;
  // A file of zero bytes gives an empty text, which is not valid JSON and is refused; the smallest
  // accepted file holds "{}". Errors from parsing do not mention the file's name, unlike the one
  // for a file that cannot be opened.
  text << in.rdbuf();
  return ParseConfig(text.str());
}

}  // namespace simulator
