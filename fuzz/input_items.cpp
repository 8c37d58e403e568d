// How text files are cut into lines (LINE INPUT #) and input items (INPUT #), over any bytes.
// Lines never hold a line end and, joined again with the ends they had, give back the bytes;
// items never hold a line end, numbers no blank or comma, unquoted texts no comma; every item
// taken moves the source on, and when none is left only blanks and line ends remain.
//
// Input: byte 0 picks, bit by bit, number or text for the items in turn; the rest is the file.

#include "fuzz/fuzz_check.h"
#include "platform/files_items.h"

namespace {

using platform::ItemKind;
using platform::TextCursor;

void CheckLines(std::string_view text) {
  TextCursor source(text);
  std::string rebuilt;
  while (std::optional<std::string> line = platform::ScanLine(source)) {
    FUZZ_CHECK(line->find_first_of("\r\n") == std::string::npos, fuzz::Shown(*line));
    rebuilt += *line;
    // The end the line had: CR LF, CR or LF (none for a last line without one).
    std::string_view rest = text.substr(rebuilt.size());
    if (rest.starts_with("\r\n")) {
      rebuilt += "\r\n";
    } else if (!rest.empty()) {
      FUZZ_CHECK(rest[0] == '\r' || rest[0] == '\n',
                 "a line stopped inside: " + fuzz::Shown(*line));
      rebuilt += rest[0];
    }
    FUZZ_CHECK(source.position() == rebuilt.size(), "the source is not after the line end");
  }
  FUZZ_CHECK(rebuilt == text, "the lines do not give back the bytes");
}

void CheckItems(std::string_view text, unsigned kinds) {
  TextCursor source(text);
  for (int n = 0;; ++n) {
    const ItemKind kind = (kinds >> (n % 8)) & 1 ? ItemKind::kText : ItemKind::kNumber;
    const std::size_t before = source.position();
    const std::optional<std::string> item = platform::ScanItem(source, kind);
    if (!item) {
      FUZZ_CHECK(text.substr(before).find_first_not_of(" \r\n") == std::string_view::npos,
                 "no item, but more than blanks and line ends are left");
      FUZZ_CHECK(source.atEnd(), "no item, and the source is not at its end");
      return;
    }
    FUZZ_CHECK(source.position() > before, "an item that took nothing");
    FUZZ_CHECK(item->find_first_of("\r\n") == std::string::npos, fuzz::Shown(*item));
    const std::string_view raw = text.substr(before, source.position() - before);
    if (kind == ItemKind::kNumber) {
      FUZZ_CHECK(item->find_first_of(" ,") == std::string::npos, fuzz::Shown(*item));
    } else if (raw.find_first_not_of(" \r\n") != std::string_view::npos &&
               raw[raw.find_first_not_of(" \r\n")] != '"') {
      FUZZ_CHECK(item->find(',') == std::string::npos, fuzz::Shown(*item));
    }
    FUZZ_CHECK(raw.find(*item) != std::string_view::npos, "an item that was not in the text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = fuzz::Bytes(data + 1, size - 1);
  CheckLines(text);
  CheckItems(text, data[0]);
  return 0;
}
