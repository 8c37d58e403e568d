/*
 * The directory is read before anything goes to the screen, so a failed read leaves the screen
 * untouched; the padded names then flow across each line and wrap before one that would pass the
 * right edge.
 */
#include "platform/directory_listing.h"

#include <string>

namespace platform {

namespace {
constexpr std::size_t kColumnWidth = 18;
}  // namespace

void PrintDirectoryListing(Pc& pc, std::string_view dosPath) {
  const DirectoryListing listing = pc.files().listDirectory(dosPath);
  Screen& screen = pc.screen();
  screen.print(dosPath.empty() ? pc.files().currentDirectory() : std::string(dosPath));
  screen.newline();
  for (const DirectoryEntry& entry : listing.entries) {
    std::string text = entry.name + (entry.isDirectory ? " <DIR>" : "");
    // At least one space is added, so names never touch: 12 characters get 6 spaces, and exactly
    // 18 get 18 more.
    text.append(kColumnWidth - text.size() % kColumnWidth, ' ');
    if (screen.column() > 1 &&
        screen.column() - 1 + static_cast<int>(text.size()) > kScreenColumns) {
      screen.newline();
    }
    screen.print(text);
  }
  if (screen.column() > 1) screen.newline();
  screen.print(std::to_string(listing.freeBytes) + " Bytes free");
  screen.newline();
}

}  // namespace platform
