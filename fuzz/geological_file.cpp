// The geological file (.GED) as the specimen identification reads it (anisotropy/specimen_entry,
// source 1), headless: the file's bytes in a scratch directory, the specimen name, the
// orientation parameters loaded from PAFA.SAV. Whatever the file holds, the identification ends
// in exactly one of the ways the description gives, and only in it:
// - no file (an empty one is removed): "not found", the memo-book is asked;
// - shorter than a record or a header that does not read: the damaged-file report, the memo-book;
// - P1 to P4 of the header other than the loaded ones: the warning and the program's end, with
//   the orientation untouched;
// - no record 2 to n whose key the name contains: "Record ... not found", the memo-book;
// - the first such record does not read: the damaged-file report, the memo-book;
// - otherwise "Geological record KEY found" and the specimen's orientation is that record's
//   (sampling angles, both systems, the count of systems up to the last one whose codes are not
//   both "0"), the tectonic angles reduced by P4: all finite, and a .RAN record can be made of it.
// Records are the file's whole 64-byte records from the second on; a shorter tail is no record.
//
// Input: byte 0: bits 0-3 the name's length less 1 (in the bytes after it, each taken as a
// printable character), bit 4 the loaded parameters are the header's (otherwise 0 0 0 90); the
// rest is the file.

#include <fstream>

#include "anisotropy/anisotropy_program.h"
#include "anisotropy/specimen_chain.h"
#include "anisotropy/specimen_entry.h"
#include "anisotropy/specimen_records.h"
#include "fuzz/fuzz_check.h"
#include "measurement_library/tzmat1/matrix.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/clock.h"
#include "platform/tests/virtual_pc.h"

namespace {

constexpr std::size_t kRecord = anisotropy::kSpecimenFileRecordLength;

enum class Ending { kNotFound, kDamaged, kMismatch, kNoRecord, kFound };

const char* Name(Ending e) {
  switch (e) {
    case Ending::kNotFound:
      return "file not found";
    case Ending::kDamaged:
      return "damaged";
    case Ending::kMismatch:
      return "parameters differ";
    case Ending::kNoRecord:
      return "record not found";
    case Ending::kFound:
      return "found";
  }
  return "?";
}

bool Shows(platform::testing::VirtualPc& v, std::string_view text) {
  return v.screenText().find(text) != std::string::npos;
}

bool Exists(const std::string& path) {
  return std::ifstream(path).good();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input = fuzz::Bytes(data, size);
  const std::size_t nameLength = 1 + (data[0] & 15);
  const bool sameParameters = (data[0] & 16) != 0;
  input.remove_prefix(1);
  // The name as typed: printable characters, upper case.
  std::string name;
  for (char c : input.substr(0, nameLength)) {
    const auto b = static_cast<unsigned char>(c);
    name += static_cast<char>(b >= 0x20 && b < 0x7F ? b : 0x20 + b % 95);
  }
  name = anisotropy::UpperCase(name);
  input.remove_prefix(std::min(nameLength, input.size()));

  platform::testing::VirtualPc v;
  {
    std::ofstream(v.dir.file("SITE.GED"), std::ios::binary)
        .write(input.data(), static_cast<std::streamsize>(input.size()));
  }

  // What the description says the file gives.
  const auto header = anisotropy::DecodeGeologicalHeader(input.substr(0, kRecord));
  std::array<float, 4> loaded = {0, 0, 0, 90};
  if (sameParameters && header) loaded = header.value->parameters;
  std::vector<std::string> records;
  for (std::size_t at = kRecord; at + kRecord <= input.size(); at += kRecord) {
    records.emplace_back(input.substr(at, kRecord));
  }
  Ending expected = Ending::kFound;
  std::optional<std::size_t> match;
  if (input.empty()) {
    expected = Ending::kNotFound;
  } else if (input.size() < kRecord || !header) {
    expected = Ending::kDamaged;
  } else if (header.value->parameters != loaded) {
    expected = Ending::kMismatch;
  } else {
    for (std::size_t i = 0; i < records.size() && !match; ++i) {
      if (name.find(anisotropy::GeologicalKey(records[i])) != std::string::npos) match = i;
    }
    if (!match) {
      expected = Ending::kNoRecord;
    } else if (!anisotropy::DecodeGeologicalRecord(records[*match])) {
      expected = Ending::kDamaged;
    }
  }

  const anisotropy::AnisotropyProfile profile;
  anisotropy::AnisotropyProgram programCore(v.pc, profile);
  anisotropy::SpecimenChain chain;
  chain.baseName = "SITE";
  chain.specimenName = name;
  chain.orientationSource = anisotropy::OrientationSource::kGeologicalFile;
  chain.orientationSourceChosen = true;
  chain.dataFilesSelected = true;
  // Something the identification must overwrite, or leave alone when it ends otherwise.
  chain.orientation.azimuth = chain.orientation.printedAzimuth = -999;
  chain.orientation.systemCount = 2;
  const anisotropy::SpecimenOrientation before = chain.orientation;
  measurement::Vector orientation =
      measurement::Vector::Of({loaded[0], loaded[1], loaded[2], loaded[3], 0, 0});
  measurement::FactorSelection factors;
  anisotropy::SpecimenChainContext context{programCore, chain, orientation, factors, [] {}, [] {}};

  bool returned = false;
  try {
    anisotropy::IdentifySpecimen(context);
    returned = true;
  } catch (const platform::WaitForever&) {
    // The memo-book's first question, or the key that ends the program, waits for a key.
  }

  const bool memoBook = Shows(v, "MANUAL INPUT FROM MEMO-BOOK");
  const bool damaged = Shows(v, "####  MISSING OR DAMAGED FILE  ");
  const bool warning = Shows(v, "W A R N I N G") &&
                       Shows(v,
                             "Orientation parameters in geological file and configuration "
                             "file are different");
  Ending ending = Ending::kFound;
  if (warning) {
    ending = Ending::kMismatch;
  } else if (damaged) {
    ending = Ending::kDamaged;
  } else if (Shows(v, "File  SITE.GED  not found")) {
    ending = Ending::kNotFound;
  } else if (Shows(v, "Record  " + name + "  not found")) {
    ending = Ending::kNoRecord;
  } else {
    FUZZ_CHECK(Shows(v, "Geological record "), "the lookup said nothing");
  }
  FUZZ_CHECK(ending == expected,
             std::string("the lookup ended as ") + Name(ending) + ", not " + Name(expected));
  FUZZ_CHECK(returned == (expected == Ending::kFound), "returned " + std::to_string(returned));
  FUZZ_CHECK(memoBook == (expected != Ending::kFound && expected != Ending::kMismatch),
             "the memo-book " + std::string(memoBook ? "asked" : "not asked"));
  if (expected == Ending::kNotFound) {
    FUZZ_CHECK(!Exists(v.dir.file("SITE.GED")), "the empty file was left");
  }
  if (expected != Ending::kFound) {
    const anisotropy::SpecimenOrientation& o = chain.orientation;
    FUZZ_CHECK(o.azimuth == before.azimuth && o.systemCount == before.systemCount,
               "the orientation changed though no record was taken");
    return 0;
  }

  const anisotropy::GeologicalRecord record =
      *anisotropy::DecodeGeologicalRecord(records[*match]).value;
  anisotropy::SpecimenOrientation o;
  o.oriented = true;
  o.azimuth = o.printedAzimuth = record.azimuth;
  o.dip = o.printedDip = record.dip;
  o.systems = record.systems;
  o.systemCount = 0;
  for (std::size_t t = 0; t < 2; ++t) {
    if (record.systems[t].firstCode != '0' || record.systems[t].secondCode != '0') {
      o.systemCount = static_cast<std::int16_t>(t + 1);
    }
  }
  anisotropy::ReduceTectonicAngles(o, loaded[3]);
  const anisotropy::SpecimenOrientation& got = chain.orientation;
  FUZZ_CHECK(got.oriented && got.azimuth == o.azimuth && got.dip == o.dip &&
                 got.printedAzimuth == o.printedAzimuth && got.printedDip == o.printedDip,
             "sampling angles " + std::to_string(got.azimuth) + " " + std::to_string(got.dip));
  FUZZ_CHECK(got.systemCount == o.systemCount, "systems " + std::to_string(got.systemCount));
  for (std::size_t t = 0; t < 2; ++t) {
    FUZZ_CHECK(got.systems[t] == o.systems[t], "system " + std::to_string(t + 1));
    for (float a : got.systems[t].angles) FUZZ_CHECK(anisotropy::StorableAngle(a), "angle");
  }
  FUZZ_CHECK(fuzz::Finite(got.azimuth) && fuzz::Finite(got.dip), "sampling angles finite");
  FUZZ_CHECK(
      anisotropy::MakeRanSpecimenRecord(name, 300, 1e-3f, {1, 1, 1, 0, 0, 0}, got).has_value(),
      "the orientation found cannot be stored");
  return 0;
}
