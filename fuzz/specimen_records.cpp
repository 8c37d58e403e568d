// The specimen chain's 64-byte records (anisotropy/specimen_records) on bytes from outside: a
// .GED file another program wrote and a .RAN file whose header the chain reads back before it
// appends. The input is cut into 64-byte records (the last one perhaps short) and each is handed,
// in a buffer of its own size, to every decoder, which must agree with the layouts as described:
// - .GED header: 4 bytes, the 46-byte locality, P1 to P4 as 3-character text numbers, 2 bytes.
//   It reads when every parameter is a single; the parameters are VAL of their fields.
// - .GED sample record: name 12, azimuth and dip 4 each, two systems of 2 code bytes, 2 bytes and
//   four 4-character angles, 4 bytes. It reads when the numbers are singles, no code is a
//   control byte and every angle rounds to a 16-bit integer.
// - .RAN header: int16 next free record, locality, four 3-byte parameter texts, 4 spare bytes.
//   Any 64 bytes read, and are written back as they came.
// - .RAN specimen record: name 12, eight IEEE singles, two systems of 2 codes and four int16. It
//   reads when every single is finite, and is then written back bit for bit.
// Where a .GED record is in the form the encoder writes, the encoder gives its bytes back; any
// record that reads is written and read again as itself, to the digits its fields hold.
// Every decoder refuses a record of other than 64 bytes. CheckRanHeader accepts a header, for
// the file lengths tried, exactly when its next free record is 2 to 32766 and the records it
// counts lie in the file. FindGeologicalRecord gives the first record whose key (its 12-byte
// name upper case, trailing blanks dropped) occurs in the specimen name.
//
// Input: byte 0 gives the specimen name's length (0 to 31) in the bytes after it, for the
// search; the whole input is the records, byte 0 included.

#include "anisotropy/specimen_records.h"

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/basic_text.h"

namespace {

using anisotropy::kSpecimenFileRecordLength;
constexpr std::size_t kRecord = kSpecimenFileRecordLength;

// A record's bytes in a heap block of exactly their size, so that a read past them is caught.
class OwnBytes {
 public:
  explicit OwnBytes(std::string_view bytes)
      : size_(bytes.size()), data_(new char[std::max<std::size_t>(size_, 1)]) {
    if (size_ > 0) std::memcpy(data_.get(), bytes.data(), size_);
  }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

std::int16_t Int16At(std::string_view b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(
      static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8));
}

float SingleAt(std::string_view b, std::size_t at) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = u << 8 | static_cast<std::uint8_t>(b[at + std::size_t(i)]);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// VAL of a text field as a single, or nothing when it is beyond the singles.
std::optional<float> TextSingle(std::string_view field) {
  const double v = platform::Val(field);
  if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return std::nullopt;
  const auto f = static_cast<float>(v);
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

// The field as the encoder writes a number: its general form without the leading blank, cut or
// padded with blanks.
std::string NumberField(float value, std::size_t width) {
  std::string text = platform::NumberString(value);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return platform::FitToWidth(text, width);
}

// Whether a number's field holds it whole: the encoder's text for it fits and reads back as it.
bool FitsField(float value, std::size_t width) {
  std::string text = platform::NumberString(value);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text.size() <= width && TextSingle(text) == value;
}

bool ControlByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

bool Storable(float angle) {
  const float r = std::nearbyint(angle);
  return std::isfinite(angle) && r >= -32768.0f && r <= 32767.0f;
}

void CheckLocality(const anisotropy::LocalityBlock& b, std::string_view bytes, const char* where) {
  const std::string fields[] = {b.name,         b.longitude,         b.latitude,        b.rockType,
                                b.stratigraphy, b.lithostratigraphy, b.regionalPosition};
  const std::size_t widths[] = {16, 7, 7, 4, 4, 4, 4};
  std::size_t at = 0;
  for (int i = 0; i < 7; ++i) {
    FUZZ_CHECK(fields[i] == bytes.substr(at, widths[i]), std::string(where) + ": locality field " +
                                                             std::to_string(i + 1) + " is " +
                                                             fuzz::Shown(fields[i]));
    at += widths[i];
  }
  FUZZ_CHECK(anisotropy::EncodeLocalityBlock(b) == bytes,
             std::string(where) + ": locality written");
  FUZZ_CHECK(anisotropy::DecodeLocalityBlock(bytes) == b,
             std::string(where) + ": locality read again");
}

void CheckGeologicalHeader(std::string_view rec) {
  const auto h = anisotropy::DecodeGeologicalHeader(rec);
  std::optional<float> p[4];
  bool all = true;
  for (std::size_t i = 0; i < 4; ++i) {
    p[i] = TextSingle(rec.substr(50 + 3 * i, 3));
    all = all && p[i].has_value();
  }
  FUZZ_CHECK(bool(h) == all, ".GED header read: " + std::string(h ? "yes" : h.error));
  if (!h) return;
  CheckLocality(h.value->locality, rec.substr(4, 46), ".GED header");
  bool canonical = rec.substr(0, 4) == "    " && rec.substr(62) == "  ";
  for (std::size_t i = 0; i < 4; ++i) {
    const float v = h.value->parameters[i];
    FUZZ_CHECK(v == *p[i] && fuzz::Finite(v), "P" + std::to_string(i + 1) + " is " +
                                                  platform::NumberString(v) + " from " +
                                                  fuzz::Shown(rec.substr(50 + 3 * i, 3)));
    canonical = canonical && NumberField(v, 3) == rec.substr(50 + 3 * i, 3);
  }
  const std::string written = anisotropy::EncodeGeologicalHeader(*h.value);
  FUZZ_CHECK(written.size() == kRecord, "header written in " + std::to_string(written.size()));
  if (canonical) {
    FUZZ_CHECK(written == rec, ".GED header written as " + fuzz::Shown(written));
  }
  const auto again = anisotropy::DecodeGeologicalHeader(written);
  FUZZ_CHECK(bool(again), "the header as written does not read: " + fuzz::Shown(written));
  FUZZ_CHECK(again.value->locality == h.value->locality, "the locality moved");
  for (std::size_t i = 0; i < 4; ++i) {
    const float v = h.value->parameters[i];
    if (FitsField(v, 3)) {
      FUZZ_CHECK(again.value->parameters[i] == v, "P" + std::to_string(i + 1) + " moved");
    }
  }
}

void CheckGeologicalRecord(std::string_view rec) {
  const auto r = anisotropy::DecodeGeologicalRecord(rec);
  // The model of the layout: which fields hold what, and when the record is one.
  const std::optional<float> azimuth = TextSingle(rec.substr(12, 4));
  const std::optional<float> dip = TextSingle(rec.substr(16, 4));
  bool reads = azimuth && dip;
  std::optional<float> angles[2][4];
  for (std::size_t t = 0; t < 2; ++t) {
    const std::size_t at = 20 + 20 * t;
    reads = reads && !ControlByte(rec[at]) && !ControlByte(rec[at + 1]);
    for (std::size_t k = 0; k < 4; ++k) {
      angles[t][k] = TextSingle(rec.substr(at + 4 + 4 * k, 4));
      reads = reads && angles[t][k] && Storable(*angles[t][k]);
    }
  }
  FUZZ_CHECK(bool(r) == reads, ".GED record read: " + std::string(r ? "yes" : r.error));
  if (!r) return;

  const anisotropy::GeologicalRecord& g = *r.value;
  FUZZ_CHECK(g.name == rec.substr(0, 12), "name " + fuzz::Shown(g.name));
  FUZZ_CHECK(g.azimuth == *azimuth && g.dip == *dip, "sampling angles");
  bool canonical = rec.substr(60) == "    " && NumberField(g.azimuth, 4) == rec.substr(12, 4) &&
                   NumberField(g.dip, 4) == rec.substr(16, 4);
  bool fits = FitsField(g.azimuth, 4) && FitsField(g.dip, 4);
  for (std::size_t t = 0; t < 2; ++t) {
    const std::size_t at = 20 + 20 * t;
    const anisotropy::TectonicSystem& s = g.systems[t];
    FUZZ_CHECK(s.firstCode == rec[at] && s.secondCode == rec[at + 1],
               "codes of system " + std::to_string(t + 1));
    FUZZ_CHECK(s.unreducedFirstAngle == s.angles[0], "unreduced angle 1");
    canonical = canonical && rec.substr(at + 2, 2) == "  ";
    for (std::size_t k = 0; k < 4; ++k) {
      FUZZ_CHECK(s.angles[k] == *angles[t][k] && Storable(s.angles[k]),
                 "system " + std::to_string(t + 1) + " angle " + std::to_string(k + 1) + " " +
                     platform::NumberString(s.angles[k]));
      canonical = canonical && NumberField(s.angles[k], 4) == rec.substr(at + 4 + 4 * k, 4);
      fits = fits && FitsField(s.angles[k], 4);
    }
  }
  const std::string written = anisotropy::EncodeGeologicalRecord(g);
  FUZZ_CHECK(written.size() == kRecord, "record written in " + std::to_string(written.size()));
  if (canonical) FUZZ_CHECK(written == rec, ".GED record written as " + fuzz::Shown(written));
  // Written and read again: it reads, and is the same record where its numbers fit.
  const auto again = anisotropy::DecodeGeologicalRecord(written);
  FUZZ_CHECK(bool(again), "the record as written does not read: " + fuzz::Shown(written) + " (" +
                              again.error + ")");
  FUZZ_CHECK(again.value->name == g.name, "name moved");
  if (fits) {
    const anisotropy::GeologicalRecord& b = *again.value;
    bool same = b.azimuth == g.azimuth && b.dip == g.dip;
    for (std::size_t t = 0; t < 2; ++t) same = same && b.systems[t] == g.systems[t];
    FUZZ_CHECK(same, "read again otherwise: " + fuzz::Shown(written));
  }
  FUZZ_CHECK(anisotropy::GeologicalKey(rec) == anisotropy::GeologicalKey(written), "key moved");
}

void CheckRanHeader(std::string_view rec, std::int64_t fuzzedLength) {
  const auto h = anisotropy::DecodeRanHeader(rec);
  FUZZ_CHECK(bool(h), ".RAN header of 64 bytes refused: " + h.error);
  const anisotropy::RanHeaderRecord& r = *h.value;
  FUZZ_CHECK(r.nextFreeRecord == Int16At(rec, 0), "next free record");
  CheckLocality(r.locality, rec.substr(2, 46), ".RAN header");
  for (std::size_t i = 0; i < 4; ++i) {
    FUZZ_CHECK(r.parameterTexts[i] == rec.substr(48 + 3 * i, 3), "parameter text");
    FUZZ_CHECK(fuzz::Finite(r.parameters()[i]), "parameter " + fuzz::Shown(r.parameterTexts[i]));
  }
  FUZZ_CHECK(r.spare == rec.substr(60, 4), "spare bytes");
  FUZZ_CHECK(anisotropy::EncodeRanHeader(r) == rec, ".RAN header not written back as read");
  FUZZ_CHECK(*anisotropy::DecodeRanHeader(anisotropy::EncodeRanHeader(r)).value == r,
             "read again otherwise");

  // The next free record: never below 2, never the 16-bit limit, never past the file's end.
  const std::int64_t next = r.nextFreeRecord;
  const std::int64_t counted = (next - 1) * std::int64_t{kSpecimenFileRecordLength};
  const std::int64_t lengths[] = {fuzzedLength,
                                  counted,
                                  counted - 1,
                                  counted + 1,
                                  0,
                                  64,
                                  std::numeric_limits<std::int64_t>::max()};
  for (std::int64_t length : lengths) {
    const std::string problem = anisotropy::CheckRanHeader(r, length);
    const bool usable = next >= 2 && next < 32767 && counted <= length;
    FUZZ_CHECK(problem.empty() == usable,
               "next free record " + std::to_string(next) + " in " + std::to_string(length) +
                   " bytes: " + (problem.empty() ? "accepted" : problem));
  }
}

void CheckRanSpecimen(std::string_view rec) {
  const auto r = anisotropy::DecodeRanSpecimenRecord(rec);
  bool finite = true;
  for (std::size_t at = 12; at < 44; at += 4) finite = finite && std::isfinite(SingleAt(rec, at));
  FUZZ_CHECK(bool(r) == finite, ".RAN record read: " + std::string(r ? "yes" : r.error));
  if (!r) return;
  const anisotropy::RanSpecimenRecord& s = *r.value;
  FUZZ_CHECK(s.name == rec.substr(0, 12), "name");
  FUZZ_CHECK(fuzz::Finite(s.field) && fuzz::Finite(s.meanAbsolutePrincipalValue), "singles");
  FUZZ_CHECK(s.field == SingleAt(rec, 12) && s.meanAbsolutePrincipalValue == SingleAt(rec, 16),
             "field and mean");
  for (std::size_t i = 0; i < 6; ++i) {
    FUZZ_CHECK(fuzz::Finite(s.tensor[i]) && s.tensor[i] == SingleAt(rec, 20 + 4 * i), "tensor");
  }
  for (std::size_t t = 0; t < 2; ++t) {
    const std::size_t at = 44 + 10 * t;
    FUZZ_CHECK(s.systems[t].firstCode == rec[at] && s.systems[t].secondCode == rec[at + 1],
               "codes");
    for (std::size_t k = 0; k < 4; ++k) {
      FUZZ_CHECK(s.systems[t].angles[k] == Int16At(rec, at + 2 + 2 * k), "angle");
    }
  }
  const std::string written = anisotropy::EncodeRanSpecimenRecord(s);
  FUZZ_CHECK(written == rec, ".RAN record written as " + fuzz::Shown(written));
  FUZZ_CHECK(*anisotropy::DecodeRanSpecimenRecord(written).value == s, "read again otherwise");
}

void CheckSearch(const std::vector<std::string>& records, std::string_view name) {
  std::optional<std::size_t> expected;
  for (std::size_t i = 0; i < records.size() && !expected; ++i) {
    std::string key = records[i].substr(0, 12);
    for (char& c : key) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    key.erase(key.find_last_not_of(' ') + 1);
    if (name.find(key) != std::string_view::npos) expected = i;
  }
  const std::optional<std::size_t> found = anisotropy::FindGeologicalRecord(records, name);
  FUZZ_CHECK(found == expected, "record " + (found ? std::to_string(*found) : "none") + " for " +
                                    fuzz::Shown(name) + ", not " +
                                    (expected ? std::to_string(*expected) : "none"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Bytes(data, size);

  // A record of other than 64 bytes is none, for every decoder.
  if (size != kRecord) {
    const OwnBytes whole(input);
    FUZZ_CHECK(!anisotropy::DecodeGeologicalHeader(whole.view()),
               "a header of " + std::to_string(size));
    FUZZ_CHECK(!anisotropy::DecodeGeologicalRecord(whole.view()),
               "a record of " + std::to_string(size));
    FUZZ_CHECK(!anisotropy::DecodeRanHeader(whole.view()), "a header of " + std::to_string(size));
    FUZZ_CHECK(!anisotropy::DecodeRanSpecimenRecord(whole.view()),
               "a record of " + std::to_string(size));
  }

  std::vector<std::string> records;
  for (std::size_t at = 0; at < size; at += kRecord) {
    const OwnBytes rec(input.substr(at, kRecord));
    records.emplace_back(rec.view());
    if (rec.view().size() != kRecord) continue;
    CheckGeologicalHeader(rec.view());
    CheckGeologicalRecord(rec.view());
    CheckRanHeader(rec.view(), static_cast<std::int64_t>(size) - static_cast<std::int64_t>(at));
    CheckRanSpecimen(rec.view());
  }

  // The search, as the lookup runs it: records 2 to n, the name typed (upper case).
  const std::size_t nameLength = size == 0 ? 0 : data[0] % 32;
  const std::string_view typed = input.substr(std::min<std::size_t>(1, size), nameLength);
  if (!records.empty()) records.erase(records.begin());
  CheckSearch(records, anisotropy::UpperCase(typed));
  CheckSearch(records, typed);
  return 0;
}
