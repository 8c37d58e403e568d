#pragma once
// How sequential text is cut into lines and input items, as a pure function of the bytes.
//
// Lines end at CR LF, at a lone LF or a lone CR (as the old runtime ended them at CR and dropped
// the LF after it); a last line without an end is a line too.
//
// Input items (what the programs read with INPUT # from a text file):
// - Leading blanks and line ends are skipped, for numbers and texts alike, so an item may begin on
//   the next line.
// - A number item ends at a blank, a comma or a line end; a text item at a comma or a line end.
//   Unquoted text keeps its trailing blanks (callers that want them gone trim them).
// - A text item that begins with `"` runs to the next `"`; a line end or the end of the bytes also
//   ends it, so a lost quote never swallows the rest of a file.
// - After the item, blanks are skipped and one comma or one line end is consumed; so after the
//   last item of a file that ends with CR LF the source stands at its end.
// - The item comes back as raw text, quotes removed: converting a number item is the caller's job.
//   A number item may be empty ("1,,3"), which the old runtime read as 0.
//
// A Source offers `int Peek()` (the next byte 0..255, or -1 at the end) and `void Advance()`.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class ItemKind { kNumber, kText };

namespace files_detail {

template <class Source>
void ConsumeLineEnd(Source& s) {
  const int c = s.Peek();
  if (c == '\r') {
    s.Advance();
    if (s.Peek() == '\n') s.Advance();
  } else if (c == '\n') {
    s.Advance();
  }
}

inline bool IsLineEnd(int c) {
  return c == '\r' || c == '\n';
}

}  // namespace files_detail

// The next line without its end, or nothing when the source is at its end.
template <class Source>
std::optional<std::string> ScanLine(Source& s) {
  if (s.Peek() < 0) return std::nullopt;
  std::string line;
  for (int c = s.Peek(); c >= 0 && !files_detail::IsLineEnd(c); c = s.Peek()) {
    line += static_cast<char>(c);
    s.Advance();
  }
  files_detail::ConsumeLineEnd(s);
  return line;
}

// The next input item, or nothing when only blanks and line ends are left.
template <class Source>
std::optional<std::string> ScanItem(Source& s, ItemKind kind) {
  using files_detail::IsLineEnd;
  int c = s.Peek();
  while (c == ' ' || IsLineEnd(c)) {
    s.Advance();
    c = s.Peek();
  }
  if (c < 0) return std::nullopt;

  std::string item;
  if (kind == ItemKind::kText && c == '"') {
    s.Advance();
    for (c = s.Peek(); c >= 0 && c != '"' && !IsLineEnd(c); c = s.Peek()) {
      item += static_cast<char>(c);
      s.Advance();
    }
    if (c == '"') s.Advance();
  } else {
    for (; c >= 0 && c != ',' && !IsLineEnd(c) && !(kind == ItemKind::kNumber && c == ' ');
         c = s.Peek()) {
      item += static_cast<char>(c);
      s.Advance();
    }
  }

  while (s.Peek() == ' ') s.Advance();
  if (s.Peek() == ',') {
    s.Advance();
  } else {
    files_detail::ConsumeLineEnd(s);
  }
  return item;
}

// A Source over bytes held in memory, for records and tests.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text_(text) {}
  int Peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }
  void Advance() {
    if (pos_ < text_.size()) ++pos_;
  }
  std::size_t position() const { return pos_; }
  bool atEnd() const { return pos_ >= text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace platform
