/*
 * Converts specimen data between plain structs and 64-byte records: encoders append the fields in
 * file order, record decoders check the length and then cut the fields out at fixed offsets. The
 * layout is thus held twice, and a width changed in an encoder must be changed in its decoder too.
 * Tectonic angles are floats on the .GED side and 16-bit integers on the .RAN side, with
 * StorableAngle guarding the step between. No function here opens a file or keeps state; the
 * file's length, where it matters, is passed in.
 */
#include "anisotropy/specimen_records.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/basic_text.h"

namespace anisotropy {

namespace {

constexpr std::size_t kRecordLength = kSpecimenFileRecordLength;
// Widths in the order of the field arrays in both EncodeLocalityBlock and DecodeLocalityBlock; 16
// + 7 + 7 + 4 * 4 = 46, which must stay equal to kLocalityBlockLength.
constexpr int kLocalityWidths[] = {16, 7, 7, 4, 4, 4, 4};

std::string SizeError(std::string_view bytes) {
  return "a record of " + std::to_string(bytes.size()) + " bytes, not " +
         std::to_string(kRecordLength);
}

// --- Little-endian fields ---

void PutInt16(std::string& out, std::int16_t value) {
  // Unsigned, so that the shift brings in no sign bits: -2 is 0xFFFE and goes out as FE FF.
  const auto u = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>(u >> 8));
}

void PutSingle(std::string& out, float value) {
  const auto u = std::bit_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

std::uint8_t Byte(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

std::int16_t GetInt16(std::string_view bytes, std::size_t at) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(Byte(bytes, at) | Byte(bytes, at + 1) << 8));
}

float GetSingle(std::string_view bytes, std::size_t at) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = u << 8 | Byte(bytes, at + static_cast<std::size_t>(i));
  return std::bit_cast<float>(u);
}

// --- .GED text numbers ---

// A text number narrowed to a single; nothing when it is beyond the single range.
std::optional<float> SingleOfText(std::string_view text) {
  const double value = TextNumber(text);
  const auto single = static_cast<float>(value);
  if (!std::isfinite(single)) return std::nullopt;
  return single;
}

// A number as a .GED field holds it: its general form without blanks, cut or padded.
std::string NumberField(float value, std::size_t width) {
  std::string text = platform::NumberString(value);
  // A number that is not negative has a blank in the sign's place, which goes; a minus stays. 45
  // in a width of 4 becomes "45  ".
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return platform::FitToWidth(text, width);
}

bool IsControlByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

float ReducedAngle(float angle) {
  // Rounding comes first so that 359.6 becomes 360 and then 0; the other way round it would end as
  // 360. A negative angle keeps its sign, -370 giving -10.
  return std::fmod(std::nearbyint(angle), 360.0f);
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// --- LocalityBlock ---

std::string EncodeLocalityBlock(const LocalityBlock& b) {
  const std::string* fields[] = {
      &b.name,         &b.longitude,         &b.latitude,        &b.rockType,
      &b.stratigraphy, &b.lithostratigraphy, &b.regionalPosition};
  std::string out;
  for (int i = 0; i < 7; ++i) {
    out += platform::FitToWidth(*fields[i], static_cast<std::size_t>(kLocalityWidths[i]));
  }
  return out;
}

LocalityBlock DecodeLocalityBlock(std::string_view bytes) {
  // Brought to 46 bytes first, so that substr below finds each field in full however short the
  // input is.
  const std::string whole = platform::FitToWidth(bytes, kLocalityBlockLength);
  LocalityBlock b;
  std::string* fields[] = {&b.name,         &b.longitude,         &b.latitude,        &b.rockType,
                           &b.stratigraphy, &b.lithostratigraphy, &b.regionalPosition};
  std::size_t at = 0;
  for (int i = 0; i < 7; ++i) {
    const auto width = static_cast<std::size_t>(kLocalityWidths[i]);
    *fields[i] = whole.substr(at, width);
    at += width;
  }
  return b;
}

LocalityBlock ZeroLocalityBlock() {
  return DecodeLocalityBlock(std::string(kLocalityBlockLength, '\0'));
}

// --- Orientation ---

TectonicSystem TectonicSystem::Cleared() {
  // A default system has zero bytes as codes, which present() takes for a system that is there, so
  // '0' must be set.
  TectonicSystem s;
  s.firstCode = '0';
  s.secondCode = '0';
  return s;
}

bool StorableAngle(float angle) {
  if (!std::isfinite(angle)) return false;
  // The rounded value is tested, as that is what gets stored: 32767.4 passes as 32767, while
  // 32767.5 becomes 32768 and fails.
  const float rounded = std::nearbyint(angle);
  return rounded >= std::numeric_limits<std::int16_t>::min() &&
         rounded <= std::numeric_limits<std::int16_t>::max();
}

// Works in place, so a second call on the same orientation adds P4 again; angle 1 must come in
// unreduced.
void ReduceTectonicAngles(SpecimenOrientation& orientation, float p4) {
  const int count = std::clamp<int>(orientation.systemCount, 0, 2);
  for (int i = 0; i < count; ++i) {
    TectonicSystem& s = orientation.systems[static_cast<std::size_t>(i)];
    s.angles[0] = ReducedAngle(s.angles[0] + p4);
    if (s.firstCode == '0') {
      s.secondCode = '0';
      s.angles = {};
    } else if (s.secondCode == '0') {
      // Uses the angle 1 just reduced, so it follows P4 too: angle 1 of 200 with P4 = 10 gives
      // 210, and angle 3 is 480 - 360 = 120.
      s.angles[2] = ReducedAngle(s.angles[0] + 270);
      s.angles[3] = 0;
    }
  }
}

// --- .GED ---

double TextNumber(std::string_view text) {
  return platform::Val(text);
}

std::string EncodeGeologicalHeader(const GeologicalHeaderRecord& h) {
  // 4 blanks, 46 bytes of locality, 4 * 3 of parameters and 2 blanks make 64; the decoder's
  // offsets 4 and 50 follow from this.
  std::string out(4, ' ');
  out += EncodeLocalityBlock(h.locality);
  for (float p : h.parameters) out += NumberField(p, 3);
  out += "  ";
  return out;
}

std::string EncodeGeologicalRecord(const GeologicalRecord& r) {
  std::string out = platform::FitToWidth(r.name, kSpecimenNameLength);
  out += NumberField(r.azimuth, 4);
  out += NumberField(r.dip, 4);
  // Each system takes 20 bytes (two codes, two blanks, four angles of 4), so they start at 20 and
  // 40. The unreduced first angle is not written.
  for (const TectonicSystem& s : r.systems) {
    out.push_back(s.firstCode);
    out.push_back(s.secondCode);
    out += "  ";
    for (float a : s.angles) out += NumberField(a, 4);
  }
  out += "    ";
  return out;
}

Decoded<GeologicalHeaderRecord> DecodeGeologicalHeader(std::string_view bytes) {
  if (bytes.size() != kRecordLength)
    return Decoded<GeologicalHeaderRecord>::Failed(SizeError(bytes));
  GeologicalHeaderRecord h;
  h.locality = DecodeLocalityBlock(bytes.substr(4, kLocalityBlockLength));
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<float> p = SingleOfText(bytes.substr(50 + 3 * i, 3));
    if (!p) return Decoded<GeologicalHeaderRecord>::Failed("parameter P" + std::to_string(i + 1));
    h.parameters[i] = *p;
  }
  return Decoded<GeologicalHeaderRecord>::Of(std::move(h));
}

Decoded<GeologicalRecord> DecodeGeologicalRecord(std::string_view bytes) {
  using Result = Decoded<GeologicalRecord>;
  if (bytes.size() != kRecordLength) return Result::Failed(SizeError(bytes));
  GeologicalRecord r;
  r.name = std::string(bytes.substr(0, kSpecimenNameLength));
  const std::optional<float> azimuth = SingleOfText(bytes.substr(12, 4));
  const std::optional<float> dip = SingleOfText(bytes.substr(16, 4));
  if (!azimuth || !dip) return Result::Failed("sampling angles beyond the single range");
  r.azimuth = *azimuth;
  r.dip = *dip;
  for (std::size_t t = 0; t < 2; ++t) {
    const std::size_t at = 20 + 20 * t;
    TectonicSystem& s = r.systems[t];
    s.firstCode = bytes[at];
    s.secondCode = bytes[at + 1];
    if (IsControlByte(s.firstCode) || IsControlByte(s.secondCode)) {
      return Result::Failed("tectonic system " + std::to_string(t + 1) + ": control byte as code");
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // The two bytes after the codes are skipped, so the angles start at 24 and 44.
      const std::optional<float> angle = SingleOfText(bytes.substr(at + 4 + 4 * k, 4));
      if (!angle || !StorableAngle(*angle)) {
        return Result::Failed("tectonic system " + std::to_string(t + 1) + ": angle " +
                              std::to_string(k + 1) + " out of range");
      }
      s.angles[k] = *angle;
    }
    // Kept apart because ReduceTectonicAngles overwrites angle 1.
    s.unreducedFirstAngle = s.angles[0];
  }
  return Result::Of(std::move(r));
}

std::string GeologicalKey(std::string_view recordBytes) {
  std::string key = UpperCase(recordBytes.substr(0, kSpecimenNameLength));
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

std::optional<std::size_t> FindGeologicalRecord(const std::vector<std::string>& records,
                                                std::string_view specimenName) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The name is compared as given, so the caller must pass it in upper case, as the keys are.
    // The first hit wins, not the longest: with records "A1" and "A12" in this order, specimen
    // "A12" gets index 0.
    if (specimenName.find(GeologicalKey(records[i])) != std::string_view::npos) return i;
  }
  return std::nullopt;
}

// --- .RAN ---

std::string ParameterText(float value) {
  return platform::FitToWidth(platform::NumberString(value), kParameterTextLength);
}

std::array<float, 4> RanHeaderRecord::parameters() const {
  std::array<float, 4> p{};
  for (std::size_t i = 0; i < 4; ++i) p[i] = static_cast<float>(TextNumber(parameterTexts[i]));
  return p;
}

std::string EncodeRanHeader(const RanHeaderRecord& h) {
  std::string out;
  PutInt16(out, h.nextFreeRecord);
  out += EncodeLocalityBlock(h.locality);
  for (const std::string& text : h.parameterTexts) out += platform::FitToWidth(text, 3);
  // Cut, then filled with zero bytes rather than the blanks FitToWidth would add; the record ends
  // at 2 + 46 + 12 + 4 = 64 bytes.
  std::string spare = h.spare.substr(0, 4);
  spare.resize(4, '\0');
  out += spare;
  return out;
}

std::string EncodeRanSpecimenRecord(const RanSpecimenRecord& r) {
  // 12 bytes of name, 8 * 4 of singles and 2 * 10 of systems make 64. Unlike in .GED, no blanks
  // stand between codes and angles.
  std::string out = platform::FitToWidth(r.name, kSpecimenNameLength);
  PutSingle(out, r.field);
  PutSingle(out, r.meanAbsolutePrincipalValue);
  for (float t : r.tensor) PutSingle(out, t);
  for (const RanTectonicSystem& s : r.systems) {
    out.push_back(s.firstCode);
    out.push_back(s.secondCode);
    for (std::int16_t a : s.angles) PutInt16(out, a);
  }
  return out;
}

Decoded<RanHeaderRecord> DecodeRanHeader(std::string_view bytes) {
  if (bytes.size() != kRecordLength) return Decoded<RanHeaderRecord>::Failed(SizeError(bytes));
  RanHeaderRecord h;
  // Taken as it stands, even if negative; CheckRanHeader judges it against the file's length.
  h.nextFreeRecord = GetInt16(bytes, 0);
  h.locality = DecodeLocalityBlock(bytes.substr(2, kLocalityBlockLength));
  for (std::size_t i = 0; i < 4; ++i)
    h.parameterTexts[i] = std::string(bytes.substr(48 + 3 * i, 3));
  h.spare = std::string(bytes.substr(60, 4));
  return Decoded<RanHeaderRecord>::Of(std::move(h));
}

Decoded<RanSpecimenRecord> DecodeRanSpecimenRecord(std::string_view bytes) {
  using Result = Decoded<RanSpecimenRecord>;
  if (bytes.size() != kRecordLength) return Result::Failed(SizeError(bytes));
  RanSpecimenRecord r;
  r.name = std::string(bytes.substr(0, kSpecimenNameLength));
  r.field = GetSingle(bytes, 12);
  r.meanAbsolutePrincipalValue = GetSingle(bytes, 16);
  for (std::size_t i = 0; i < 6; ++i) r.tensor[i] = GetSingle(bytes, 20 + 4 * i);
  bool finite = std::isfinite(r.field) && std::isfinite(r.meanAbsolutePrincipalValue);
  for (float t : r.tensor) finite = finite && std::isfinite(t);
  if (!finite) return Result::Failed("a single that is not a finite number");
  for (std::size_t t = 0; t < 2; ++t) {
    const std::size_t at = 44 + 10 * t;
    RanTectonicSystem& s = r.systems[t];
    s.firstCode = bytes[at];
    s.secondCode = bytes[at + 1];
    for (std::size_t k = 0; k < 4; ++k) s.angles[k] = GetInt16(bytes, at + 2 + 2 * k);
  }
  return Result::Of(std::move(r));
}

std::string CheckRanHeader(const RanHeaderRecord& header, std::int64_t fileLength) {
  const std::int16_t next = header.nextFreeRecord;
  if (next < 2) return "next free record " + std::to_string(next) + " below 2";
  // The header is record 1, so next - 1 records are counted: a next of 5 needs 4 * 64 = 256 bytes.
  // Bytes beyond them are accepted.
  const std::int64_t counted = static_cast<std::int64_t>(next - 1) * kSpecimenFileRecordLength;
  if (counted > fileLength) {
    return "next free record " + std::to_string(next) + " past the end of " +
           std::to_string(fileLength) + " bytes";
  }
  if (RanFileFull(header, fileLength)) return "the file holds all it can";
  return {};
}

bool RanFileFull(const RanHeaderRecord& header, std::int64_t fileLength) {
  const std::int16_t next = header.nextFreeRecord;
  // 32767 is the highest number the field can hold, so the last record is 32766 and a full file
  // has at least 32766 * 64 = 2097024 bytes.
  return next == std::numeric_limits<std::int16_t>::max() &&
         static_cast<std::int64_t>(next - 1) * kSpecimenFileRecordLength <= fileLength;
}

std::optional<RanSpecimenRecord> MakeRanSpecimenRecord(std::string_view specimenName, float field,
                                                       float meanAbsolutePrincipalValue,
                                                       const std::array<float, 6>& normedTensor,
                                                       const SpecimenOrientation& orientation) {
  RanSpecimenRecord r;
  r.name = platform::FitToWidth(UpperCase(specimenName), kSpecimenNameLength);
  r.field = field;
  // Scaled before the finite test, so a product that overflows is refused as well. 1.2e-3 is
  // stored as 1200.
  r.meanAbsolutePrincipalValue = meanAbsolutePrincipalValue * 1e6f;
  r.tensor = normedTensor;
  bool finite = std::isfinite(r.field) && std::isfinite(r.meanAbsolutePrincipalValue);
  for (float t : r.tensor) finite = finite && std::isfinite(t);
  if (!finite) return std::nullopt;
  // systemCount is not consulted: both systems are stored as they stand, so an absent one should
  // hold TectonicSystem::Cleared() to get '0' codes.
  for (std::size_t t = 0; t < 2; ++t) {
    const TectonicSystem& s = orientation.systems[t];
    r.systems[t].firstCode = s.firstCode;
    r.systems[t].secondCode = s.secondCode;
    for (std::size_t k = 0; k < 4; ++k) {
      // Tested before the cast, as converting a float beyond the integer's range is undefined.
      if (!StorableAngle(s.angles[k])) return std::nullopt;
      r.systems[t].angles[k] = static_cast<std::int16_t>(std::nearbyint(s.angles[k]));
    }
  }
  return r;
}

}  // namespace anisotropy
