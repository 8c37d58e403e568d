#pragma once
// A program's settings map against its ranges, from a table of hand edits of a freshly seeded
// settings file: each case writes value texts into records and says which record the reader
// refuses (and with what range) or that the file reads. The table must try every bounded record.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/settings_map.h"
#include "measurement_library/library.h"
#include "platform/tests/virtual_pc.h"

namespace core::testing {

struct RangeCase {
  std::vector<std::pair<int, std::string>> values;  // record, value text as an editor writes it
  int refused;          // the record the reader names; 0 when the file reads
  std::string allowed;  // what it names as the record's range
};

inline bool Bounded(const Range& range) {
  return range.whole || range.low != -kNoEnd || range.high != kNoEnd || range.limit.record != 0;
}

// Writes the value texts into the settings file, each over its record's first 25 bytes.
inline void WriteValues(const std::string& path,
                        const std::vector<std::pair<int, std::string>>& values) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  for (const auto& [record, text] : values) {
    f.seekp((record - 1) * 50);
    const std::string field = text + std::string(25 - text.size(), ' ');
    f.write(field.data(), 25);
  }
}

template <class Values>
void ExpectRangeCases(const std::string& fileName, std::span<const SettingsField<Values>> map,
                      const std::function<void(platform::Files&)>& seed,
                      std::span<const RangeCase> cases) {
  std::set<int> triedOutside;
  for (const RangeCase& c : cases) {
    std::string what;
    for (const auto& [record, text] : c.values) what += std::to_string(record) + "=" + text + " ";
    SCOPED_TRACE(what);
    platform::testing::VirtualPc v;
    seed(v.files);
    WriteValues(v.dir.file(fileName), c.values);
    measurement::Library lib(v.pc);
    lib.settingsFileName = fileName;
    lib.settingsChannel = 3;
    const std::int16_t last = map.back().record;
    try {
      const std::vector<SettingValue> read = ReadCheckedRecords<Values>(lib, map, 1, last);
      EXPECT_EQ(c.refused, 0) << "read, not refused";
      EXPECT_EQ(read.size(), map.size());
    } catch (const SettingOutOfRange& e) {
      EXPECT_EQ(e.refusal().record, c.refused);
      EXPECT_EQ(e.refusal().allowed, c.allowed);
      if (const SettingsField<Values>* field = FieldOfRecord(map, e.refusal().record)) {
        EXPECT_EQ(e.refusal().label, field->label);
      }
      triedOutside.insert(e.refusal().record);
    }
  }
  for (const SettingsField<Values>& field : map) {
    if (Bounded(field.range)) {
      EXPECT_TRUE(triedOutside.contains(field.record))
          << "no case refuses record " << field.record << " " << field.label;
    }
  }
}

}  // namespace core::testing
