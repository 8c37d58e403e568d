// THERV.SAV and CRYVAL.SAV as HX3LIB7 reads and writes them (therv_cryval/hx3lib7): the shared
// library's records, of which HX3LIB7 reads only the value. Every record of the file is read as
// the start-up and the settings map read it: the value is the shared reader's, or the read fails
// as the shared reader's does; a value read is finite; the label the caller passed is left as it
// was. The writer, given the label field the programs give it (the label padded to 22 and "|"),
// makes the shared writer's record byte for byte; written into the file and read again, the
// value comes back to the 7 digits of the general number form, and written once more the record
// does not change; the records around it are left alone.

#include <cstring>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_check.h"
#include "measurement_library/tzani12/settings_records.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "platform/tests/virtual_pc.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"

namespace {

using measurement::kSettingsRecordLength;
constexpr const char* kFileName = "THERV.SAV";
const std::string kCallersLabel = "the caller's text";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::testing::VirtualPc v;
  {
    std::ofstream(v.dir.file(kFileName), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  measurement::Library lib(v.pc);
  lib.settingsFileName = kFileName;
  lib.settingsChannel = 3;

  const auto records = static_cast<std::int16_t>(size / kSettingsRecordLength + 1);
  for (std::int16_t n = 1; n <= records; ++n) {
    float shared = 0;
    std::string sharedLabel;
    bool sharedReads = true;
    try {
      measurement::ReadSettingsRecord(lib, n, shared, sharedLabel);
    } catch (const platform::FileError&) {
      sharedReads = false;
    }
    float value = -12345;
    std::string label = kCallersLabel;
    bool reads = true;
    try {
      hx3lib7::ReadSettingsRecord(lib, n, value, label);
    } catch (const platform::FileError&) {
      reads = false;
    }
    const std::string which = "record " + std::to_string(n);
    FUZZ_CHECK(reads == sharedReads,
               which + (reads ? " reads" : " does not read") + " unlike the shared reader");
    FUZZ_CHECK(label == kCallersLabel, which + " changed the label to " + fuzz::Shown(label));
    if (!reads) {
      FUZZ_CHECK(value == -12345, which + " failed but set the value");
      continue;
    }
    FUZZ_CHECK(value == shared, which + " gave " + platform::NumberString(value) + ", not " +
                                    platform::NumberString(shared));
    FUZZ_CHECK(fuzz::Finite(value), which + " gave " + platform::NumberString(value));

    // The writer with the programs' label field makes the shared writer's record.
    const std::string field = hx3lib7::LabelField(sharedLabel);
    const std::string record = hx3lib7::EncodeSettingsRecord(value, field);
    FUZZ_CHECK(record == measurement::EncodeSettingsRecord(value, sharedLabel),
               "written otherwise than the shared writer: " + fuzz::Shown(record));
    FUZZ_CHECK(record.size() == kSettingsRecordLength && record.substr(48) == "\r\n",
               fuzz::Shown(record));
  }

  // One record written in the middle of the file (or just past its end) and read back.
  if (size == 0) return 0;
  const std::int16_t n = static_cast<std::int16_t>(1 + data[0] % records);
  float value = 0;
  if (size >= 5) std::memcpy(&value, data + 1, sizeof value);
  if (!std::isfinite(value)) return 0;  // the programs write only values they computed
  const std::string field = hx3lib7::LabelField("TEMPMAX");
  const std::string before = FileBytes(v.dir.file(kFileName));
  hx3lib7::WriteSettingsRecord(lib, n, value, field);
  const std::string after = FileBytes(v.dir.file(kFileName));
  const std::size_t at = static_cast<std::size_t>(n - 1) * kSettingsRecordLength;
  FUZZ_CHECK(after.substr(at, kSettingsRecordLength) == hx3lib7::EncodeSettingsRecord(value, field),
             "record " + std::to_string(n) + " as written");
  FUZZ_CHECK(
      after.substr(0, at) == before.substr(0, at) &&
          (before.size() <= at + kSettingsRecordLength ||
           after.substr(at + kSettingsRecordLength) == before.substr(at + kSettingsRecordLength)),
      "the records around the one written changed");
  float again = 0;
  std::string label = kCallersLabel;
  hx3lib7::ReadSettingsRecord(lib, n, again, label);
  FUZZ_CHECK(std::fabs(double(again) - value) <= 6e-7 * std::fabs(double(value)),
             platform::NumberString(value) + " came back as " + platform::NumberString(again));
  FUZZ_CHECK(
      hx3lib7::EncodeSettingsRecord(again, field) == hx3lib7::EncodeSettingsRecord(value, field),
      "written twice differently");
  return 0;
}
