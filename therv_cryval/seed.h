#pragma once
// The files THERV and CRYVAL find in a fresh working directory: their settings file and
// CALQMB4M.SAV (one gain column), with the given instrument's constants. The graph fonts need no
// file: without tmsre.fon the font toolbox draws with its stand-in faces.

#include "core/descriptor.h"
#include "platform/files.h"
#include "therv_cryval/state.h"

namespace therv_cryval {

// The settings a fresh directory holds for the instrument.
TemperatureSettings DefaultSettings(Instrument instrument, const core::InstrumentConstants& c);

void SeedThervDirectory(platform::Files& files, const core::InstrumentConstants& constants);
void SeedCryvalDirectory(platform::Files& files, const core::InstrumentConstants& constants);

}  // namespace therv_cryval
