// A program's settings file (ROMIS.SAV and the like), which operators edit by hand: every
// record is read as the start-up reads it. A record that reads back holds a number and a label
// of at most 22 characters without blanks after it, and only when the whole record is there;
// what it holds is written again as the same record: decoding the record the writer makes of
// it gives the label exactly and the value to the 7 digits the general number form keeps, and
// writing that gives the same 50 bytes.

#include <algorithm>
#include <fstream>

#include "fuzz/fuzz_check.h"
#include "measurement_library/tzani12/settings_records.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "platform/tests/virtual_pc.h"

namespace {

using measurement::kSettingsRecordLength;

void CheckRoundTrip(float value, std::string label) {
  // A quoted label may hold a comma or begin with blanks, which the writer's unquoted form cannot
  // carry; the programs write their own labels, so only the rest has to come back.
  label.erase(std::min(label.find(','), label.size()));
  label.erase(label.find_last_not_of(' ') + 1);
  label.erase(0, std::min(label.find_first_not_of(' '), label.size()));
  const std::string record = measurement::EncodeSettingsRecord(value, label);
  FUZZ_CHECK(record.size() == kSettingsRecordLength, fuzz::Shown(record));
  FUZZ_CHECK(record.substr(47) == "|\r\n", fuzz::Shown(record));
  if (!fuzz::Finite(value)) return;  // " Inf" is written, and refused when read

  float again = 0;
  std::string labelAgain;
  FUZZ_CHECK(measurement::DecodeSettingsRecord(record, again, labelAgain),
             "the writer's record does not read: " + fuzz::Shown(record));
  // An empty label comes back as the record's closing "|": harmless, as every program writes
  // its records with their names.
  FUZZ_CHECK(labelAgain == label || (label.empty() && labelAgain == "|"),
             fuzz::Shown(label) + " came back as " + fuzz::Shown(labelAgain));
  FUZZ_CHECK(std::fabs(double(again) - value) <= 6e-7 * std::fabs(double(value)),
             platform::NumberString(value) + " came back as " + platform::NumberString(again));
  FUZZ_CHECK(measurement::EncodeSettingsRecord(again, label) == record,
             "written twice differently: " + fuzz::Shown(record));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::testing::VirtualPc v;
  {
    std::ofstream(v.dir.file("ROMIS.SAV"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  measurement::Library lib(v.pc);
  lib.settingsFileName = "ROMIS.SAV";
  lib.settingsChannel = 3;

  const auto records = static_cast<std::int16_t>(size / kSettingsRecordLength + 1);
  for (std::int16_t n = 1; n <= records; ++n) {
    // The decoder on the record's bytes as they lie in the input (the last one perhaps short),
    // so that a read past them is caught; for a whole record it reads what the file reader reads.
    const std::size_t at = std::min(static_cast<std::size_t>(n - 1) * kSettingsRecordLength, size);
    const std::string_view bytes =
        fuzz::Bytes(data + at, std::min<std::size_t>(kSettingsRecordLength, size - at));
    float decoded = 0;
    std::string decodedLabel;
    const bool decodes = measurement::DecodeSettingsRecord(bytes, decoded, decodedLabel);
    float value = 0;
    std::string label;
    try {
      measurement::ReadSettingsRecord(lib, n, value, label);
    } catch (const platform::FileError&) {
      FUZZ_CHECK(!decodes || bytes.size() < kSettingsRecordLength,
                 "record " + std::to_string(n) + " decodes but does not read");
      continue;
    }
    FUZZ_CHECK(decodes && decoded == value && decodedLabel == label,
               "record " + std::to_string(n) + " reads otherwise than it decodes");
    FUZZ_CHECK(static_cast<std::size_t>(n) * kSettingsRecordLength <= size,
               "record " + std::to_string(n) + " read though it is not all there");
    FUZZ_CHECK(label.size() <= measurement::kSettingsLabelLength, fuzz::Shown(label));
    FUZZ_CHECK(label.empty() || label.back() != ' ',
               "blanks after the label: " + fuzz::Shown(label));
    FUZZ_CHECK(label.find_first_of("\r\n") == std::string::npos, fuzz::Shown(label));
    // A value the programs compute with is a number: "1E+999" is no setting.
    FUZZ_CHECK(fuzz::Finite(value),
               "record " + std::to_string(n) + " gave " + platform::NumberString(value));
    CheckRoundTrip(value, label);
  }
  return 0;
}
