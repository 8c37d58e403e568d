/*
 * Fills a working directory from one set of instrument constants, so that the settings and the
 * calibration files agree with each other.
 */
#include "posim/seed.h"

#include "core/seed.h"
#include "measurement_library/tzani12/settings_records.h"
#include "posim/defaults/posim_help.h"
#include "posim/settings.h"

namespace posim {

void SeedPosimDirectory(platform::Files& files, const core::InstrumentConstants& c) {
  // The open below creates the file only if it is missing, so an old one is deleted first to leave
  // none of its records behind.
  if (files.exists("POSIM.SAV")) files.kill("POSIM.SAV");
  PosimSettings values;
  values.portSetting = 1;
  // The standard as the bulk measurement sees it: its largest susceptibility.
  values.standard = static_cast<float>(c.standardMax);
  values.gain = static_cast<float>(c.bulkGain);
  values.holder = static_cast<float>(c.holderBulk);
  values.actualVolume = static_cast<float>(c.actualVolume);
  values.manualEntry = 0;
  values.scaleBase = static_cast<float>(c.scaleBase);
  files.openRandom(3, "POSIM.SAV", measurement::kSettingsRecordLength,
                   platform::RandomOpen::kCreateIfMissing);
  core::WriteAllSettings<PosimSettings>(files, 3, PosimSettingsMap(), values);
  files.close(3);

  // File name and gain column layout must match calibrationFile and gainColumns in POSIM's
  // profile.
  core::SeedCalibrationFile(files, "CALQMB4M.SAV", core::GainColumns::kOne, c);
  core::SeedPafaFile(files, c);
  core::SeedTextFile(files, "POSIM.HLP", kPosimHelpText);
}

}  // namespace posim
