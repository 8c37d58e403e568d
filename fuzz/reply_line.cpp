// The bridge's reply line and firmware reply, by their pure decoders (measurement_library/wire):
// any bytes, fed one at a time. The line decoder keeps exactly the bytes up to the first line feed,
// or stops at its limit without one, and takes nothing more; the status message of that line
// has its length checked, its first 17 characters as its text, that text without trailing
// blanks as the reply text, and the kind the description gives it against ROMIS's status list:
// a part of the list (an empty text too), the zeroing error, the two block headers, or illegal.
// The firmware reply takes exactly its 58 bytes and gives a finite version number.

#include <algorithm>
#include <cmath>
#include <string>

#include "fuzz/fuzz_check.h"
#include "measurement_library/wire.h"

namespace {

using measurement::ReplyKind;

// ROMIS's status texts, as its profile lists them.
constexpr std::string_view kStatusList =
    "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** BELT ENABLE "
    "** STOP ** LEVEL HALT ** LEVEL SET ** READY "
    "** END OF ZEROING ";

ReplyKind Kind(const std::string& text, bool anisotropyBlocks) {
  if (kStatusList.find(text) != std::string_view::npos) return ReplyKind::kStatus;
  if (text == "E7 ZEROING ERROR") return ReplyKind::kZeroingError;
  if (text == "** BULK") return ReplyKind::kBulkBlock;
  if (anisotropyBlocks && text == "** ANISO") return ReplyKind::kAnisotropyBlock;
  return ReplyKind::kIllegal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);

  measurement::ReplyLineDecoder line;
  for (char c : bytes) line.feed(c);
  const std::size_t lineFeed = bytes.find('\n');
  const std::size_t upToLineFeed = lineFeed == std::string_view::npos ? bytes.size() : lineFeed + 1;
  const std::size_t expectedLength = std::min(upToLineFeed, measurement::kLongestReplyLine);
  FUZZ_CHECK(line.bytes() == bytes.substr(0, expectedLength),
             "the line holds " + fuzz::Shown(line.bytes()));
  using Status = measurement::ReplyLineDecoder::Status;
  const Status expected = lineFeed < measurement::kLongestReplyLine        ? Status::kComplete
                          : bytes.size() >= measurement::kLongestReplyLine ? Status::kTooLong
                                                                           : Status::kNeedMore;
  FUZZ_CHECK(line.status() == expected, "the line's status after " + fuzz::Shown(line.bytes()));

  if (line.status() == Status::kComplete) {
    for (bool aniso : {true, false}) {
      const measurement::StatusMessage m =
          measurement::DecodeStatusMessage(line.bytes(), kStatusList, aniso);
      FUZZ_CHECK(m.lengthRight == (line.bytes().size() == measurement::kStatusMessageLength),
                 "length");
      FUZZ_CHECK(m.text == line.bytes().substr(0, measurement::kStatusTextLength),
                 fuzz::Shown(m.text));
      std::string trimmed = m.text;
      trimmed.erase(trimmed.find_last_not_of(' ') + 1);
      FUZZ_CHECK(m.lastReplyText == trimmed && measurement::TrimmedReplyText(m.text) == trimmed,
                 fuzz::Shown(m.lastReplyText));
      FUZZ_CHECK(m.kind == Kind(trimmed, aniso), "kind of " + fuzz::Shown(trimmed));
    }
  }

  measurement::FixedReplyDecoder version;
  bool done = false;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    done = version.feed(bytes[k]);
    FUZZ_CHECK(done == (k + 1 >= measurement::kVersionReplyLength),
               "firmware reply after byte " + std::to_string(k));
  }
  FUZZ_CHECK(version.bytes() == bytes.substr(0, measurement::kVersionReplyLength),
             "firmware bytes");
  const float number = measurement::EpromVersionNumber(version.bytes());
  FUZZ_CHECK(std::isfinite(number), "version number " + std::to_string(number));
  measurement::EpromVersionAccepted(number);
  return 0;
}
