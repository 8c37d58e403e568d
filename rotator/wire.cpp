/*
 * Turns a raw reply line into a kind, a command into a time limit and a version reply into a
 * number. A line is meant to pass through TrimmedReplyText before ClassifyReply, which compares
 * texts without trailing blanks.
 */
#include "rotator/wire.h"

#include "platform/basic_text.h"

namespace rotator {

std::string TrimmedReplyText(std::string_view line) {
  std::string text(line.substr(0, kStatusTextLength));
  // For an all-blank text the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

ReplyKind ClassifyReply(std::string_view lastReplyText, std::string_view statusList) {
  if (statusList.find(lastReplyText) != std::string_view::npos) return ReplyKind::kStatus;
  if (lastReplyText == "E7 ZEROING ERROR") return ReplyKind::kZeroingError;
  if (lastReplyText == "** BULK") return ReplyKind::kBulkBlock;
  if (lastReplyText == "** ANISO") return ReplyKind::kAnisotropyBlock;
  return ReplyKind::kIllegal;
}

double RomisReplyTimeout(std::string_view command, bool measuring) {
  if (measuring) return 25;
  if (command == "i" || command == "S" || command == "B" || command == "A" || command == "Z") {
    return 25;
  }
  if (command == "u" || command == "d") return 5;
  return 15;
}

namespace {
// A two-character piece read as VAL reads it: leading blanks skipped, up to the first character
// that cannot continue a number; no digits give 0.
float Piece(std::string_view reply, std::size_t firstColumn) {
  // Columns count from 1. The check also keeps substr from throwing on a short reply.
  if (reply.size() < firstColumn) return 0;
  return static_cast<float>(platform::Val(reply.substr(firstColumn - 1, 2)));
}
}  // namespace

float EpromVersionNumber(std::string_view versionReply) {
  return Piece(versionReply, 11) + 12 * Piece(versionReply, 14);
}

bool EpromVersionAccepted(float number) {
  return number >= 38 && number <= 900;
}

}  // namespace rotator
