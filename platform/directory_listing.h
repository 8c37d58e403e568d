#pragma once
// FILES: a directory's listing printed on the text screen from the cursor, as the old runtime
// printed it: the directory, its names several to a line (directories marked "<DIR>"), and the
// free bytes. A program tests a path with it: a directory that cannot be listed is a FileError
// and nothing is printed.

#include <string_view>

#include "platform/pc.h"

namespace platform {

void PrintDirectoryListing(Pc& pc, std::string_view dosPath);

}  // namespace platform
