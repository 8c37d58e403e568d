#pragma once
// A PC on the virtual clock for tests: recording speaker, printer into a string, a serial line
// to a scripted far end, keys from a script, and its screen read back as text. (Tests that want
// pictures of the screen use platform::HeadlessMachine of platform/display/headless, which
// carries the same parts and a PNG renderer.)

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/scheduled_keys.h"

namespace platform::testing {

// A far end that answers with bytes scheduled by the test.
class FakeDevice : public SerialDevice {
 public:
  void receive(std::string_view bytes, Instant at) override {
    for (char c : bytes) written.push_back({c, at});
  }
  std::optional<Instant> nextByteDue() const override {
    if (replies.empty()) return std::nullopt;
    return replies.begin()->first;
  }
  // Unless it is told to say when its later bytes are due (as the simulated bridge does), the
  // waits wake for each byte as it comes, and every word is taken at its moment.
  std::optional<Instant> byteDue(std::size_t k) const override {
    if (!tellsWhenBytesAreDue) return SerialDevice::byteDue(k);
    if (k == 0 || k > replies.size()) return std::nullopt;
    return std::next(replies.begin(), static_cast<std::ptrdiff_t>(k - 1))->first;
  }
  std::vector<Byte> takeDue(Instant now) override {
    std::vector<Byte> out;
    while (!replies.empty() && IsDue(replies.begin()->first, now)) {
      out.push_back(replies.begin()->second);
      replies.erase(replies.begin());
    }
    return out;
  }
  // Schedules `bytes` from `start`, one every `spacing` seconds.
  void send(Instant start, std::string_view bytes, double spacing = 1.0 / 480) {
    for (char c : bytes) {
      replies.emplace(start, Byte{static_cast<std::uint8_t>(c)});
      start += spacing;
    }
  }
  std::string writtenText() const {
    std::string s;
    for (auto& w : written) s.push_back(w.first);
    return s;
  }

  std::vector<std::pair<char, Instant>> written;
  std::multimap<Instant, Byte> replies;
  bool tellsWhenBytesAreDue = false;
};

class StringPrinter : public Printer {
 public:
  std::string bytes;

 protected:
  void emit(std::string_view b) override { bytes.append(b); }
};

// A fresh directory for one test, removed with everything in it afterwards.
struct TempDir {
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qmb-test-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

struct VirtualPc {
  explicit VirtualPc(double startSecondsSinceMidnight = 9 * 3600.0)
      : clock(startSecondsSinceMidnight),
        files(dir.path),
        speaker(clock),
        pc(clock, files, speaker, printer,
           [this](int) { return std::make_unique<SimulatedPort>(clock, device); }),
        keys(pc) {
    pc.addSource(keys);
  }
  // The shown page, one line per row without trailing blanks, and one row of the active page
  // without them.
  std::string screenText() { return ScreenText(pc.screen().image()); }
  std::string row(int n) {
    std::string text = pc.screen().rowText(n);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  TempDir dir;
  VirtualClock clock;
  Files files;
  RecordingSpeaker speaker;
  StringPrinter printer;
  FakeDevice device;
  Pc pc;
  ScheduledKeys keys;
};

}  // namespace platform::testing
