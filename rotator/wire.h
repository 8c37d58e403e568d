#pragma once
// The bridge's wire format as ROMIS reads it: the reply line, its classification, the time
// limits per command and the firmware version number. Pure functions, tested from tables.

#include <string>
#include <string_view>

namespace rotator {

inline constexpr int kStatusMessageLength = 19;  // 17 characters, two terminators
inline constexpr int kStatusTextLength = 17;
inline constexpr int kVersionReplyLength = 58;

// The status texts ROMIS accepts as a normal completion.
inline constexpr std::string_view kRomisStatusList =
    "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** BELT ENABLE "
    "** STOP ** LEVEL HALT ** LEVEL SET ** READY "
    "** END OF ZEROING ";

enum class ReplyKind { kStatus, kZeroingError, kBulkBlock, kAnisotropyBlock, kIllegal };

// The 17 characters of a reply line without their trailing blanks.
std::string TrimmedReplyText(std::string_view line);

// How a reply is taken, in this order: a text found anywhere in the status list (also an empty
// one), the zeroing error, the two block headers, anything else.
ReplyKind ClassifyReply(std::string_view lastReplyText, std::string_view statusList);

// Seconds allowed from the send to the first reply byte.
double RomisReplyTimeout(std::string_view command, bool measuring);

// The number in characters 11-12 of the version reply plus 12 times the number in 14-15.
float EpromVersionNumber(std::string_view versionReply);
bool EpromVersionAccepted(float number);

}  // namespace rotator
