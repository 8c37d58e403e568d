// PAFA.SAV, the orientation parameters and the factor selection, which labs write by hand: read
// as ROMIS and POSIM read it at start-up. A file that is not refused as damaged gives finite
// parameters and a selection whose count runs to the first empty slot, with names of 8
// characters; saving what was read and reading it again gives the same selection, and the
// parameters to the digits their records keep, which saving again keeps.

#include "measurement_library/tzorf/pafa.h"

#include <algorithm>
#include <fstream>

#include "fuzz/fuzz_check.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "platform/tests/virtual_pc.h"

namespace {

using measurement::FactorSelection;
using measurement::kMaxSelectedFactors;

void CheckSelection(const FactorSelection& s) {
  int count = kMaxSelectedFactors;
  for (int i = 0; i < kMaxSelectedFactors; ++i) {
    FUZZ_CHECK(s.names[i].size() == measurement::kFactorNameLength, fuzz::Shown(s.names[i]));
    if (s.numbers[i] == 0 && count == kMaxSelectedFactors) count = i;
  }
  FUZZ_CHECK(s.count == count, "count " + std::to_string(s.count));
}

std::string Records(measurement::Library& lib) {
  std::string all;
  for (int r = 1; r <= measurement::kPafaRecordCount; ++r)
    all += measurement::ReadPafaRecord(lib, r);
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::testing::VirtualPc v;
  {
    std::ofstream(v.dir.file("PAFA.SAV"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  measurement::Library lib(v.pc);
  v.files.openRandom(measurement::kPafaChannel, "PAFA.SAV", measurement::kPafaRecordLength,
                     platform::RandomOpen::kMustExist);

  // The record decoders on the bytes as they lie in the input (the last record perhaps short),
  // so that a read past them is caught; a whole record decodes as the file reader reads it.
  for (int r = 1; static_cast<std::size_t>(r - 1) * measurement::kPafaRecordLength < size; ++r) {
    const std::size_t at = static_cast<std::size_t>(r - 1) * measurement::kPafaRecordLength;
    const std::string_view bytes =
        fuzz::Bytes(data + at, std::min<std::size_t>(measurement::kPafaRecordLength, size - at));
    const std::optional<float> number = measurement::DecodePafaNumber(bytes);
    FUZZ_CHECK(!number || fuzz::Finite(*number), fuzz::Shown(bytes));
    const std::optional<std::int16_t> factor = measurement::DecodeFactorNumber(bytes);
    FUZZ_CHECK(factor.has_value() || !number || std::fabs(*number) > 32767,
               "a number no factor: " + fuzz::Shown(bytes));
    FUZZ_CHECK(!factor || *factor == std::nearbyint(*number),
               "factor " + std::to_string(*factor) + " of " + fuzz::Shown(bytes));
    const bool marker = measurement::IsPafaMarker(bytes);
    if (bytes.size() == measurement::kPafaRecordLength && r <= measurement::kPafaRecordCount) {
      std::optional<float> read;
      try {
        read = measurement::ReadPafaNumber(lib, r);
      } catch (const platform::FileError&) {
      }
      FUZZ_CHECK(read == number && marker == measurement::PafaRecordHoldsMarker(lib, r),
                 "record " + std::to_string(r) + " reads otherwise than it decodes");
    }
  }

  measurement::Vector p;
  FactorSelection selection;
  try {
    measurement::LoadOrientationParameters(lib, p);
    selection = measurement::LoadFactorSelection(lib);
  } catch (const platform::FileError&) {
    return 0;  // refused as damaged
  }
  CheckSelection(selection);
  bool fits = true;  // each parameter fits its record, so it reads back
  for (int i = 1; i <= measurement::kOrientationParameterCount; ++i) {
    // The parameters turn the tensor into the geographic frame: "1E+999" is no azimuth.
    FUZZ_CHECK(fuzz::Finite(p(i)), "P" + std::to_string(i) + " = " + platform::NumberString(p(i)));
    const std::string record =
        i <= 5 ? measurement::EncodePafaInteger(p(i)) : measurement::EncodePafaDecimal(p(i));
    FUZZ_CHECK(record.size() == measurement::kPafaRecordLength, fuzz::Shown(record));
    fits = fits && record.find('%') == std::string::npos;
  }

  measurement::SaveFactorSelection(lib, selection);
  const FactorSelection again = measurement::LoadFactorSelection(lib);
  FUZZ_CHECK(again.count == selection.count && again.numbers == selection.numbers &&
                 again.names == selection.names,
             "the saved selection reads back otherwise: " + fuzz::Shown(Records(lib)));
  FUZZ_CHECK(measurement::PafaRecordHoldsMarker(lib, measurement::kPafaNumbersMarkerRecord) &&
                 measurement::PafaRecordHoldsMarker(lib, measurement::kPafaSelectionMarkerRecord),
             fuzz::Shown(Records(lib)));
  if (!fits) return 0;

  measurement::SaveOrientationParameters(lib, p);
  const std::string saved = Records(lib);
  measurement::Vector q;
  measurement::LoadOrientationParameters(lib, q);
  for (int i = 1; i <= measurement::kOrientationParameterCount; ++i) {
    const double halfDigit = i <= 5 ? 0.5 : 0.005;
    FUZZ_CHECK(std::fabs(double(q(i)) - p(i)) <= halfDigit + 1e-6 * std::fabs(double(p(i))),
               "P" + std::to_string(i) + " " + platform::NumberString(p(i)) + " came back as " +
                   platform::NumberString(q(i)));
  }
  FUZZ_CHECK(measurement::PafaRecordHoldsMarker(lib, measurement::kPafaParametersMarkerRecord),
             fuzz::Shown(saved));
  // Saved again, the values stay (the text may not: a negative value that rounds to zero is
  // written "-0", read as 0 and then written "0").
  measurement::SaveOrientationParameters(lib, q);
  measurement::Vector r;
  measurement::LoadOrientationParameters(lib, r);
  for (int i = 1; i <= measurement::kOrientationParameterCount; ++i) {
    FUZZ_CHECK(r(i) == q(i), "P" + std::to_string(i) + " " + platform::NumberString(q(i)) +
                                 " moved to " + platform::NumberString(r(i)) + " when saved again");
  }
  return 0;
}
