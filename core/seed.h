#pragma once
// Pieces of a fresh working directory that several programs share: the calibration table a
// factory calibration of the instrument would leave, PAFA.SAV with its default parameters and
// factors, and a text file (the help).

#include <string_view>

#include "core/calibration_file.h"
#include "core/descriptor.h"
#include "platform/files.h"

namespace core {

void SeedCalibrationFile(platform::Files& files, std::string_view name, GainColumns columns,
                         const InstrumentConstants& constants);
void SeedPafaFile(platform::Files& files, const InstrumentConstants& constants);
// `text` with its lines ended in CR LF, whatever ended them in the source.
void SeedTextFile(platform::Files& files, std::string_view name, std::string_view text);

}  // namespace core
