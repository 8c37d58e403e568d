// The simulator's command parser (simulator/command_parser), fed the bytes one at a time with
// the times they arrive, against the grammar read off the whole input at once: "X" and the byte
// after it ("V"; "C" and "0" or "1"; "P" and "1"; any other ends "X", "XC" or "XP" and starts a
// command itself), "F" and the raw byte after it, "H" and four digits each at most the time-out
// after the "H" (a non-digit or a late digit drops the "H" and starts a command itself), every
// other byte a command of its own; each complete at the byte the grammar says. Then the same
// bytes to a whole bridge: its log holds exactly those commands (and the dropped "H"s), each
// command followed by its one reply entry, every command counted, and the reply bytes come due
// in order of time, each one taken when it is due.
//
// Input: byte 0: the instrument (bits 0-1: none, furnace, cryostat); then pairs of a gap (in
// twentieths of a second, so the "H" time-out of 5 s falls on a gap of 100) and a byte.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "simulator/bridge.h"
#include "simulator/command_parser.h"

namespace {

constexpr std::int64_t kTimeout = 5'000'000;  // the default heatingDigitsTimeout, in us
constexpr std::size_t kMostPairs = 256;       // blocks are long: a few hundred commands will do

struct Event {
  std::size_t at;  // the index of the byte that completes it
  simulator::ParsedCommand parsed;
};

simulator::ParsedCommand Command(std::string command, std::string argument = "") {
  simulator::ParsedCommand p;
  p.command = std::move(command);
  p.argument = std::move(argument);
  return p;
}

// The grammar over the whole input; events at the byte that completes them.
std::vector<Event> Grammar(const std::string& bytes, const std::vector<std::int64_t>& times) {
  std::vector<Event> events;
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = bytes[i];
    if (c == 'F') {
      if (i + 1 >= n) break;
      events.push_back({i + 1, Command("F", std::string(1, bytes[i + 1]))});
      i += 2;
    } else if (c == 'X') {
      if (i + 1 >= n) break;
      const char d = bytes[i + 1];
      if (d == 'V') {
        events.push_back({i + 1, Command("XV")});
        i += 2;
      } else if (d == 'C' || d == 'P') {
        if (i + 2 >= n) break;
        const char e = bytes[i + 2];
        if ((d == 'C' && (e == '0' || e == '1')) || (d == 'P' && e == '1')) {
          events.push_back({i + 2, Command(std::string("X") + d + e)});
          i += 3;
        } else {
          events.push_back({i + 2, Command(std::string("X") + d)});
          i += 2;  // the third byte starts a command
        }
      } else {
        events.push_back({i + 1, Command("X")});
        i += 1;  // the second byte starts a command
      }
    } else if (c == 'H') {
      std::size_t j = i + 1;
      std::string digits;
      bool dropped = false;
      while (j < n && digits.size() < 4) {
        if (times[j] - times[i] > kTimeout) {
          simulator::ParsedCommand d;
          d.dropped = true;
          d.note = "H without its power digits, dropped";
          events.push_back({j, d});
          dropped = true;
          break;
        }
        if (bytes[j] < '0' || bytes[j] > '9') {
          simulator::ParsedCommand d;
          d.dropped = true;
          d.note = "H" + digits + " cut short, dropped";
          events.push_back({j, d});
          dropped = true;
          break;
        }
        digits += bytes[j];
        ++j;
      }
      if (dropped) {
        i = j;  // that byte starts a command
      } else if (digits.size() == 4) {
        events.push_back({j - 1, Command("H", digits)});
        i = j;
      } else {
        break;  // still waiting for digits
      }
    } else {
      events.push_back({i, Command(std::string(1, c))});
      i += 1;
    }
  }
  return events;
}

// The log's form of a command: "F n", "H dddd", or its bytes with control and high bytes, and
// the backslash, as \r, \n, \xNN.
std::string Logged(const simulator::ParsedCommand& p) {
  if (p.dropped) return p.note;
  if (p.command == "F") return "F " + std::to_string(static_cast<unsigned char>(p.argument[0]));
  if (p.command == "H") return "H " + p.argument;
  std::string out;
  for (char ch : p.command) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

bool Same(const simulator::ParsedCommand& a, const simulator::ParsedCommand& b) {
  return a.dropped == b.dropped && a.command == b.command && a.argument == b.argument &&
         a.note == b.note;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  simulator::Config config;
  config.device = static_cast<simulator::TemperatureDevice>((data[0] & 3) % 3);
  std::string bytes;
  std::vector<std::int64_t> times;
  std::int64_t twentieths = 0;
  for (std::size_t k = 1; k + 1 < size && bytes.size() < kMostPairs; k += 2) {
    twentieths += data[k];
    times.push_back(twentieths * 50'000);
    bytes += static_cast<char>(data[k + 1]);
  }

  simulator::CommandParser parser(kTimeout);
  std::vector<Event> parsed;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    for (simulator::ParsedCommand& p : parser.take(bytes[i], times[i])) parsed.push_back({i, p});
  }
  const std::vector<Event> expected = Grammar(bytes, times);
  FUZZ_CHECK(parsed.size() == expected.size(),
             std::to_string(parsed.size()) + " commands, the grammar has " +
                 std::to_string(expected.size()) + " in " + fuzz::Shown(bytes));
  for (std::size_t e = 0; e < parsed.size(); ++e) {
    FUZZ_CHECK(parsed[e].at == expected[e].at && Same(parsed[e].parsed, expected[e].parsed),
               "command " + std::to_string(e) + " " + fuzz::Shown(Logged(parsed[e].parsed)) +
                   " at byte " + std::to_string(parsed[e].at) + ", the grammar has " +
                   fuzz::Shown(Logged(expected[e].parsed)) + " at byte " +
                   std::to_string(expected[e].at));
  }

  // The whole bridge on the same bytes.
  simulator::Bridge bridge(config);
  std::vector<simulator::Bridge::LogEntry> log;
  bridge.setLog([&log](const simulator::Bridge::LogEntry& e) { log.push_back(e); });
  double lastDue = 0;
  std::size_t received = 0;
  auto takeUntil = [&](double t) {
    while (const std::optional<platform::Instant> due = bridge.nextByteDue()) {
      if (*due > t) break;
      FUZZ_CHECK(*due >= lastDue, "a byte due before the one taken before it");
      lastDue = *due;
      const std::vector<platform::SerialDevice::Byte> out = bridge.takeDue(*due);
      FUZZ_CHECK(!out.empty(), "no byte taken when one was due");
      received += out.size();
    }
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const double at = static_cast<double>(times[i]) / 1e6;
    takeUntil(at);
    bridge.receive(std::string_view(&bytes[i], 1), at);
  }
  takeUntil(1e12);
  FUZZ_CHECK(!bridge.nextByteDue(), "bytes left that never come due");

  std::size_t entry = 0;
  std::map<std::string, int> counts;
  for (const Event& e : expected) {
    FUZZ_CHECK(entry < log.size() && log[entry].fromProgram && log[entry].text == Logged(e.parsed),
               "the log lacks " + fuzz::Shown(Logged(e.parsed)));
    ++entry;
    if (e.parsed.dropped) continue;
    ++counts[e.parsed.command];
    FUZZ_CHECK(entry < log.size() && !log[entry].fromProgram,
               "no reply entry after " + fuzz::Shown(Logged(e.parsed)));
    ++entry;
  }
  FUZZ_CHECK(entry == log.size(), "the log holds more than the commands and their replies");
  for (const auto& [command, count] : counts) {
    FUZZ_CHECK(bridge.occurrences(command) == count, "occurrences of " + fuzz::Shown(command));
  }
  return 0;
}
