/*
 * Keeps the registered raster fonts and draws text with them. registerFonts resolves a DOS path,
 * parses the file and appends its fonts to registered_, or turns to registerStandIns when the path
 * does not resolve. loadFonts then maps slots to indexes in that list, selectFont picks a slot,
 * and drawText plots the glyphs through Graphics, so registering must come before loading and
 * loading before drawing. registered_ only grows, so indexes held in slots_ stay valid when more
 * fonts are registered.
 */
#include "platform/fonts.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/dos_path.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

// No raster font file comes near this; a bigger file is not read into memory.
constexpr long kMaxFontFileBytes = 16L << 20;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The whole file, or nullopt when it cannot be read or is far too big to be a font file.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, f.get());
    bytes.insert(bytes.end(), buffer, buffer + got);
    // Checked after each block, so no more than one block beyond the limit is ever held.
    if (static_cast<long>(bytes.size()) > kMaxFontFileBytes) return std::nullopt;
    if (got < sizeof buffer) break;
  }
  // A short read ends the loop both at the end of the file and on an error; only this test tells
  // them apart.
  if (std::ferror(f.get())) return std::nullopt;
  return bytes;
}

// The Linux form of the directory Files reports in DOS form.
std::string LinuxDirectory(const Files& files) {
  std::string dir = files.currentDirectory();
  std::replace(dir.begin(), dir.end(), '\\', '/');
  return dir;
}

}  // namespace

Fonts::Fonts(Graphics& graphics, const Files& files) : graphics_(graphics), files_(files) {}

int Fonts::registerFonts(std::string_view dosPath) {
  error_.clear();
  std::optional<std::string> path;
  try {
    path = ResolveDosPath(dosPath, LinuxDirectory(files_), PathTarget::kExistingFile).linuxPath;
  } catch (const FileError&) {
    // Not there (or not a possible name): the stand-in faces take its place.
  }
  if (!path) return registerStandIns();
  // The key is the resolved path, so different DOS spellings of one file count as the same
  // registration. Failed files are not recorded and are tried again on the next call.
  for (const Registration& r : registrations_) {
    if (r.key == *path) return r.count;
  }
  std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(*path);
  if (!bytes) {
    error_ = std::string(dosPath) + ": cannot be read";
    return 0;
  }
  FonFile file = ParseFonFile(*bytes);
  if (!file.ok()) {
    error_ = std::string(dosPath) + ": " + file.error;
    return 0;
  }
  const int count = static_cast<int>(file.fonts.size());
  for (RasterFont& f : file.fonts) registered_.push_back(std::move(f));
  registrations_.push_back({*path, count});
  return count;
}

int Fonts::registerStandIns() {
  for (const Registration& r : registrations_) {
    if (r.key.empty()) return r.count;
  }
  // Rendered into a local list first, so that a face that fails leaves registered_ as it was.
  std::vector<RasterFont> fonts;
  for (const StandInFace& face : standIns_) {
    std::optional<RasterFont> f = RenderStandInFont(face);
    if (!f) {
      error_ = face.path + ": cannot be rendered";
      return 0;
    }
    fonts.push_back(std::move(*f));
  }
  if (fonts.empty()) {
    error_ = "no font file and no stand-in faces";
    return 0;
  }
  const int count = static_cast<int>(fonts.size());
  for (RasterFont& f : fonts) registered_.push_back(std::move(f));
  registrations_.push_back({"", count});
  return count;
}

// With four fonts registered, "n2//N4" fills slots 1 and 3, leaves slot 2 empty and returns 2. An
// empty request makes one empty slot and returns 0.
int Fonts::loadFonts(std::string_view request) {
  slots_.clear();
  selected_ = 0;
  int loaded = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = request.find('/', start);
    std::string_view item = request.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    int index = -1;
    // The length limit allows at most five digits, which keeps std::stoi within the range of int.
    if (item.size() >= 2 && item.size() <= 6 && (item[0] == 'n' || item[0] == 'N') &&
        std::all_of(item.begin() + 1, item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const int n = std::stoi(std::string(item.substr(1)));
      if (n >= 1 && n <= registeredCount()) index = n - 1;
    }
    slots_.push_back(index);
    if (index >= 0) ++loaded;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // If slot 1 is empty while others are filled, this call is refused and selected_ stays 0;
  // drawText then draws nothing until selectFont names a filled slot.
  if (loaded > 0) selectFont(1);
  return loaded;
}

bool Fonts::selectFont(int slot) {
  if (slot < 1 || slot > static_cast<int>(slots_.size()) || slots_[slot - 1] < 0) return false;
  selected_ = slot;
  return true;
}

void Fonts::setTextColour(int colour) {
  if (colour < 0 || colour > 15) {
    throw RuntimeError(ErrorCode::kIllegalFunctionCall, "no such text colour");
  }
  colour_ = colour;
}

bool Fonts::setTextDirection(int direction) {
  return direction == 0;
}

int Fonts::drawText(double x, double y, std::string_view text) {
  // The index cannot be -1 here: selectFont refuses empty slots, and loadFonts resets the
  // selection whenever it rebuilds them.
  const RasterFont* font = selected_ > 0 ? &registered_[slots_[selected_ - 1]] : nullptr;
  int width = 0;
  if (font) {
    // A position that cannot be mapped to pixels stops the plotting only; the width is still added
    // up and returned.
    const std::optional<PixelPoint> at = graphics_.toPixels(x, y);
    for (char c : text) {
      const RasterGlyph* g = font->glyph(static_cast<std::uint8_t>(c));
      if (!g) continue;
      if (at) {
        for (int gy = 0; gy < font->height; ++gy) {
          for (int gx = 0; gx < g->width; ++gx) {
            if (font->inked(*g, gx, gy)) graphics_.plot(at->x + width + gx, at->y + gy, colour_);
          }
        }
      }
      width += g->width;
    }
  }
  // The call is noted even when nothing was drawn, then with width 0 if no font is selected.
  DrawCall call(DrawCall::Kind::kText);
  call.at = {x, y, 0, 0};
  call.font = selected_;
  call.colour = colour_;
  call.text = std::string(text);
  call.width = width;
  graphics_.note(call);
  return width;
}

}  // namespace platform
