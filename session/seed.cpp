/*
 * Builds the starting files of a working directory in one pass: old copies are deleted, then the
 * settings, the calibration table and the orientation parameters are written, and at last the help
 * text is copied. The simulator configuration supplies the instrument constants in all three data
 * files, so they agree with what the simulated bridge will answer. One Files object carries the
 * whole work through numbered channels, and each channel has to be opened before its records are
 * put and closed afterwards.
 */
#include "session/seed.h"

#include "measurement_library/library.h"
#include "measurement_library/tzani12/settings_records.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/files.h"
#include "rotator/calibration_file.h"
#include "rotator/field.h"
#include "simulator/physics.h"

namespace session {

namespace {

// Writes through channel 3, so ROMIS.SAV must be open there.
void Put(platform::Files& files, int record, float value, const char* label) {
  files.putRecord(3, record, measurement::EncodeSettingsRecord(value, label));
}

void CopyFile(platform::Files& files, const std::string& from, const char* to) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0: the directory part is then
  // empty and the file part is the whole string.
  platform::Files source(from.substr(0, from.find_last_of('/') + 1));
  source.openInput(1, from.substr(from.find_last_of('/') + 1));
  files.openOutput(6, to);
  while (!source.atEnd(1)) files.writeLine(6, source.readLine(1));
  source.close(1);
  files.close(6);
}

}  // namespace

void SeedRomisDirectory(const std::string& directory, const simulator::Config& bridge,
                        const std::string& helpFile) {
  platform::Files files(directory);
  // Deleted first because the random opens below only create what is missing; records not
  // rewritten here could otherwise survive from an older file.
  for (const char* name : {"ROMIS.SAV", "CALQMB4.SAV", "PAFA.SAV"}) {
    if (files.exists(name)) files.kill(name);
  }

  files.openRandom(3, "ROMIS.SAV", measurement::kSettingsRecordLength,
                   platform::RandomOpen::kCreateIfMissing);
  Put(files, 1, 1, "COM PORT");
  Put(files, 2, static_cast<float>(bridge.standardMax), "ETALB");
  Put(files, 3, static_cast<float>(bridge.bulkGain), "GAINB");
  Put(files, 4, static_cast<float>(bridge.standardMin), "ETALA");
  Put(files, 5, static_cast<float>(bridge.anisotropyGain), "GAINA");
  Put(files, 6, static_cast<float>(bridge.phaseDegrees), "DELTA");
  Put(files, 7, static_cast<float>(bridge.holderBulk), "HOLDER");
  Put(files, 8, static_cast<float>(bridge.holderCosine), "HOLDERC");
  Put(files, 9, static_cast<float>(bridge.holderSine), "HOLDERS");
  Put(files, 10, static_cast<float>(bridge.actualVolume), "ACT VOL");
  Put(files, 11, static_cast<float>(bridge.scaleBase), "SCALE");
  files.close(3);

  // The table a factory calibration of this bridge would leave: each step's field as read
  // against 300 A/m, gains in inverse proportion to it.
  rotator::CalibrationTable table;
  // What the bridge really gives at the 300 A/m setting. Dividing by it puts the table on the
  // scale of that step: with a reference of 310, a step giving 155 is entered as 155 / 310 * 300 =
  // 150, and its gains double.
  const double reference = simulator::FieldFromPot(
      static_cast<int>(rotator::PotentiometerValue(300)), bridge.fieldNonlinearity);
  for (int step = 1; step <= rotator::kFieldSteps; ++step) {
    rotator::CalibrationRow& row = table[step];
    row.potentiometer = rotator::PotentiometerValue(rotator::NominalField(step));
    row.field = static_cast<float>(
        simulator::FieldFromPot(static_cast<int>(row.potentiometer), bridge.fieldNonlinearity) /
        reference * 300);
    // Pinned before the gains are worked out, so rounding cannot creep in and this row carries the
    // bridge's own gains unchanged.
    if (step == rotator::kReferenceStep) row.field = 300;
    row.bulkGain = static_cast<float>(bridge.bulkGain * 300 / row.field);
    row.anisotropyGain = static_cast<float>(bridge.anisotropyGain * 300 / row.field);
    row.flag = 'F';
  }
  rotator::WriteCalibrationFile(
      files, 7, "CALQMB4.SAV",
      rotator::CalibrationTitleLine("FACTORY CALIBRATION", 300, "01-05-2026", "10:00:00"), table,
      rotator::GainColumns::kTwo);

  files.openRandom(2, "PAFA.SAV", measurement::kPafaRecordLength,
                   platform::RandomOpen::kCreateIfMissing);
  const float p[] = {6, 0, 6, 0, 1, static_cast<float>(bridge.nominalVolume)};
  for (int i = 0; i < 5; ++i) files.putRecord(2, i + 1, measurement::EncodePafaInteger(p[i]));
  files.putRecord(2, 6, measurement::EncodePafaDecimal(p[5]));
  files.putRecord(2, 7, std::string(measurement::kPafaMarker));
  // Number and name of one factor go to the same offset in two separate record runs: i = 2 puts 4
  // in the third number record and "P" in the third name record. Unused places are filled with 0
  // and "0", so all eight are written.
  const std::pair<int, const char*> factors[] = {{9, "L"},  {13, "F"}, {4, "P"}, {2, "Pj"},
                                                 {31, "T"}, {0, "0"},  {0, "0"}, {0, "0"}};
  for (int i = 0; i < 8; ++i) {
    files.putRecord(2, measurement::kPafaFirstNumberRecord + i,
                    measurement::EncodePafaInteger(static_cast<float>(factors[i].first)));
    files.putRecord(2, measurement::kPafaFirstNameRecord + i,
                    measurement::EncodePafaName(factors[i].second));
  }
  files.putRecord(2, measurement::kPafaNumbersMarkerRecord, std::string(measurement::kPafaMarker));
  files.putRecord(2, measurement::kPafaSelectionMarkerRecord,
                  std::string(measurement::kPafaMarker));
  files.close(2);

  // ROMIS.HLP is not among the files deleted above, so with an empty helpFile one that is already
  // there stays.
  if (!helpFile.empty()) CopyFile(files, helpFile, "ROMIS.HLP");
}

}  // namespace session
