// The .RAN file as the specimen chain reads it before it takes a record (anisotropy/data_files),
// headless: the file's bytes in a scratch directory, the path and name typed (the current
// directory, SITE), the orientation parameters loaded from PAFA.SAV. The selection ends in
// exactly one of the ways the description gives:
// - an empty file: "Both associated files are empty", and the selection returns;
// - a header whose next free record is below 2, at the 16-bit limit, or counts records past the
//   file's end (a file shorter than its header included): the damaged-file report, and the path
//   is asked again;
// - P1 to P4 of the header (VAL of its texts) other than the loaded ones: the warning and the
//   program's end;
// - otherwise "Each of associated files contains N record(s)" with N the header's count, and the
//   chain holds the header as read.
// When it returns, one specimen record is written as the chain writes it: the file afterwards is
// the file before with the record at the next free record number, the header's number one more
// and nothing else changed (an empty file gets its header from the loaded parameters).
//
// Input: byte 0 bit 0: the loaded parameters are the header's (otherwise 0 0 0 90); the rest is
// the file.

#include <fstream>
#include <sstream>

#include "anisotropy/anisotropy_program.h"
#include "anisotropy/data_files.h"
#include "anisotropy/specimen_chain.h"
#include "anisotropy/specimen_records.h"
#include "fuzz/fuzz_check.h"
#include "measurement_library/tzmat1/matrix.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/basic_text.h"
#include "platform/clock.h"
#include "platform/tests/virtual_pc.h"

namespace {

constexpr std::size_t kRecord = anisotropy::kSpecimenFileRecordLength;

enum class Ending { kEmpty, kDamaged, kMismatch, kCounted };

const char* Name(Ending e) {
  switch (e) {
    case Ending::kEmpty:
      return "empty";
    case Ending::kDamaged:
      return "damaged";
    case Ending::kMismatch:
      return "parameters differ";
    case Ending::kCounted:
      return "records counted";
  }
  return "?";
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Shows(platform::testing::VirtualPc& v, std::string_view text) {
  return v.screenText().find(text) != std::string::npos;
}

anisotropy::RanSpecimenRecord AnyRecord() {
  anisotropy::RanSpecimenRecord r;
  r.name = "FUZZ1       ";
  r.field = 300;
  r.meanAbsolutePrincipalValue = 1234.5f;
  r.tensor = {1.01f, 0.99f, 1, 0.01f, -0.02f, 0.03f};
  r.systems[0] = {'F', '0', {30, 20, 300, 0}};
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool sameParameters = (data[0] & 1) != 0;
  const std::string file(fuzz::Bytes(data + 1, size - 1));

  platform::testing::VirtualPc v;
  { std::ofstream(v.dir.file("SITE.RAN"), std::ios::binary) << file; }

  // What the description says the file gives. A header cut short reads with zero bytes after
  // what there is, as every record of a random file does.
  std::string headerBytes = file.substr(0, kRecord);
  headerBytes.resize(kRecord, '\0');
  const anisotropy::RanHeaderRecord header = *anisotropy::DecodeRanHeader(headerBytes).value;
  const auto length = static_cast<std::int64_t>(file.size());
  std::array<float, 4> loaded = {0, 0, 0, 90};
  if (sameParameters && !file.empty()) loaded = header.parameters();
  const std::int64_t next = header.nextFreeRecord;
  Ending expected = Ending::kCounted;
  if (file.empty()) {
    expected = Ending::kEmpty;
  } else if (next < 2 || next >= 32767 || (next - 1) * std::int64_t{kRecord} > length) {
    expected = Ending::kDamaged;
  } else if (header.parameters() != loaded) {
    expected = Ending::kMismatch;
  }

  const anisotropy::AnisotropyProfile profile;
  anisotropy::AnisotropyProgram programCore(v.pc, profile);
  anisotropy::SpecimenChain chain;
  measurement::Vector orientation =
      measurement::Vector::Of({loaded[0], loaded[1], loaded[2], loaded[3], 0, 0});
  measurement::FactorSelection factors;
  anisotropy::SpecimenChainContext context{programCore, chain, orientation, factors, [] {}, [] {}};
  v.keys.thenText("\rSITE\r");

  bool returned = false;
  try {
    anisotropy::SelectDataFiles(context);
    returned = true;
  } catch (const platform::WaitForever&) {
    // The path asked again, or the key that ends the program, waits for a key.
  }

  Ending ending = Ending::kCounted;
  if (Shows(v, "W A R N I N G") &&
      Shows(v, "Orientation parameters in configuration file and in data file are different")) {
    ending = Ending::kMismatch;
  } else if (Shows(v, "####  MISSING OR DAMAGED FILE  ")) {
    ending = Ending::kDamaged;
  } else if (Shows(v, "Both associated files are empty")) {
    ending = Ending::kEmpty;
  } else {
    const std::string count = platform::PrintedNumber(static_cast<std::int32_t>(next - 2));
    FUZZ_CHECK(Shows(v, "Each of associated files contains " + count + " record(s)"),
               "the selection said nothing of " + count + " records");
  }
  FUZZ_CHECK(ending == expected,
             std::string("the selection ended as ") + Name(ending) + ", not " + Name(expected));
  FUZZ_CHECK(returned == (expected == Ending::kEmpty || expected == Ending::kCounted),
             "returned " + std::to_string(returned));
  if (!returned) {
    FUZZ_CHECK(FileBytes(v.dir.file("SITE.RAN")) == file, "a refused file was changed");
    return 0;
  }

  // One record, as the output to file writes it.
  std::string before = file;
  anisotropy::RanHeaderRecord wanted = header;
  if (expected == Ending::kEmpty) {
    wanted = anisotropy::RanHeaderRecord{};
    wanted.nextFreeRecord = 2;
    wanted.locality =
        anisotropy::DecodeLocalityBlock(std::string(anisotropy::kLocalityBlockLength, ' '));
    for (std::size_t i = 0; i < 4; ++i)
      wanted.parameterTexts[i] = anisotropy::ParameterText(loaded[i]);
    before = anisotropy::EncodeRanHeader(wanted);
  } else {
    FUZZ_CHECK(chain.ranHeader == header && chain.nextFreeRecord == next,
               "the chain holds another header than the file");
  }
  const std::int64_t number = wanted.nextFreeRecord;
  const auto at = static_cast<std::size_t>(number - 1) * kRecord;
  FUZZ_CHECK(number >= 2 && at <= before.size(), "record " + std::to_string(number) +
                                                     " is not the next in " +
                                                     std::to_string(before.size()) + " bytes");
  anisotropy::RanHeaderRecord after = wanted;
  after.nextFreeRecord = static_cast<std::int16_t>(number + 1);
  const anisotropy::RanSpecimenRecord record = AnyRecord();
  std::string expectedBytes = before;
  if (expectedBytes.size() < at + kRecord) expectedBytes.resize(at + kRecord, '\0');
  expectedBytes.replace(at, kRecord, anisotropy::EncodeRanSpecimenRecord(record));
  expectedBytes.replace(0, kRecord, anisotropy::EncodeRanHeader(after));

  anisotropy::WriteResultToDataFiles(context, record);
  const std::string written = FileBytes(v.dir.file("SITE.RAN"));
  FUZZ_CHECK(written == expectedBytes,
             "the file after the record: " + std::to_string(written.size()) + " bytes, " +
                 std::to_string(expectedBytes.size()) + " expected");
  FUZZ_CHECK(chain.nextFreeRecord == number + 1, "next free record after the write");
  return 0;
}
