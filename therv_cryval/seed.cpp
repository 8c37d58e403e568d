/*
 * Gives a working directory a settings file and a calibration file, for THERV's furnace or
 * CRYVAL's cryostat. The two public seeders differ only in the profile they pass on. Its
 * instrument picks both the record map and the default values, so the records written are those
 * LoadRunSettings later reads through the same map.
 */
#include "therv_cryval/seed.h"

#include "core/seed.h"
#include "measurement_library/tzani12/settings_records.h"
#include "therv_cryval/settings.h"

namespace therv_cryval {

namespace {

void Seed(platform::Files& files, const TemperatureProfile& profile,
          const core::InstrumentConstants& c) {
  const std::string_view name = profile.program.settingsFile;
  // An existing settings file is deleted first, so none of its records survive into the new one.
  if (files.exists(name)) files.kill(name);
  files.openRandom(3, name, measurement::kSettingsRecordLength,
                   platform::RandomOpen::kCreateIfMissing);
  core::WriteAllSettings<TemperatureSettings>(files, 3, SettingsMap(profile.instrument),
                                              DefaultSettings(profile.instrument, c));
  files.close(3);
  core::SeedCalibrationFile(files, profile.program.calibrationFile, core::GainColumns::kOne, c);
}

}  // namespace

TemperatureSettings DefaultSettings(Instrument instrument, const core::InstrumentConstants& c) {
  const bool furnace = instrument == Instrument::kFurnace;
  const core::InstrumentConstants::SensorLaw& law = furnace ? c.furnaceSensor : c.cryostatSensor;
  TemperatureSettings s;
  s.portSetting = 1;
  s.etal = static_cast<float>(c.standardMax + c.holderBulk);
  s.gain = static_cast<float>(c.bulkGain);
  // These defaults must pass the range checks of LoadRunSettings: the furnace's 700 lies between
  // 50 and its limit of 8 * 100 = 800.
  s.tempMax = furnace ? 700 : 20;
  s.tempMin = furnace ? 40 : -192;
  s.heatRate = furnace ? 3 : 0;
  s.linger = 0;
  s.r0 = static_cast<float>(law.r0);
  s.readingOffset = static_cast<float>(law.offset);
  s.a = static_cast<float>(law.a);
  s.b = static_cast<float>(law.b);
  s.c = furnace ? 0 : static_cast<float>(law.c);
  s.colourSwitch = 1;
  s.scaleBase = static_cast<float>(c.scaleBase);
  // Reaches the file only for the furnace, as CRYVAL's map has no record 15.
  s.tmaxLimitHundreds = 8;
  return s;
}

void SeedThervDirectory(platform::Files& files, const core::InstrumentConstants& constants) {
  Seed(files, ThervProfile(), constants);
}

void SeedCryvalDirectory(platform::Files& files, const core::InstrumentConstants& constants) {
  Seed(files, CryvalProfile(), constants);
}

}  // namespace therv_cryval
