#pragma once
// The files a program finds in a fresh working directory: settings, calibration table,
// orientation parameters and factor selection, help text. Their instrument constants are the
// simulated bridge's own (its standard, gains, phase, holder, scale), as if the instrument had
// just been calibrated, so a run against the simulator gives true results.

#include <string>

#include "simulator/config.h"

namespace session {

// Writes ROMIS.SAV, CALQMB4.SAV, PAFA.SAV and ROMIS.HLP into `directory` (a Linux path).
// Existing files are replaced.
void SeedRomisDirectory(const std::string& directory, const simulator::Config& bridge,
                        const std::string& helpFile);

}  // namespace session
