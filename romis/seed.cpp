/*
 * Writes a fresh set of program files from an instrument's constants: the settings through the
 * same map that the program loads them with, then the calibration table, the PAFA file and the
 * help text.
 */
#include "romis/seed.h"

#include "core/seed.h"
#include "measurement_library/tzani12/settings_records.h"
#include "romis/defaults/romis_help.h"
#include "romis/settings.h"

namespace romis {

void SeedRomisDirectory(platform::Files& files, const core::InstrumentConstants& c) {
  // Deleted first, because the random open below would otherwise reuse an existing file and its
  // old contents.
  for (const char* name : {"ROMIS.SAV", "CALQMB4.SAV"}) {
    if (files.exists(name)) files.kill(name);
  }
  RomisSettings values;
  values.portSetting = 1;
  values.etalb = static_cast<float>(c.standardMax);
  values.gainB = static_cast<float>(c.bulkGain);
  values.etala = static_cast<float>(c.standardMin);
  values.gainA = static_cast<float>(c.anisotropyGain);
  // Phase is held in radians in memory and given here in degrees: 90 degrees becomes about 1.571.
  values.delta = static_cast<float>(c.phaseDegrees) / core::kDegreesPerRadian;
  values.holder = static_cast<float>(c.holderBulk);
  values.holderC = static_cast<float>(c.holderCosine);
  values.holderS = static_cast<float>(c.holderSine);
  values.actualVolume = static_cast<float>(c.actualVolume);
  values.scaleBase = static_cast<float>(c.scaleBase);
  files.openRandom(3, "ROMIS.SAV", measurement::kSettingsRecordLength,
                   platform::RandomOpen::kCreateIfMissing);
  core::WriteAllSettings<RomisSettings>(files, 3, RomisSettingsMap(), values);
  files.close(3);

  core::SeedCalibrationFile(files, "CALQMB4.SAV", core::GainColumns::kTwo, c);
  core::SeedPafaFile(files, c);
  core::SeedTextFile(files, "ROMIS.HLP", kRomisHelpText);
}

}  // namespace romis
