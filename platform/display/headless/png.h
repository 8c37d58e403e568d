#pragma once
// PNG files of frames, for people to look at and for tests to compare with references.

#include <string>

#include "platform/display/frame.h"

namespace platform {

// Writes an 8-bit RGB PNG; throws std::runtime_error naming the file when it cannot.
void WritePng(const std::string& path, const RgbImage& image);
// Reads any PNG as 8-bit RGB (alpha dropped); throws std::runtime_error when it cannot.
RgbImage ReadPng(const std::string& path);

}  // namespace platform
