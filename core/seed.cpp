/*
 * Writes three kinds of start-up file from scratch: a calibration table computed from the
 * instrument's constants, PAFA.SAV with fixed defaults, and a plain text file. Each routine
 * deletes a file of the same name first and works on a fixed channel number (7, 2 and 6), which
 * must be free when it is called.
 */
#include "core/seed.h"

#include "measurement_library/tzorf/pafa.h"

namespace core {

void SeedCalibrationFile(platform::Files& files, std::string_view name, GainColumns columns,
                         const InstrumentConstants& c) {
  // Each step's field as the bridge makes it, read against 300 A/m; gains in inverse
  // proportion to it.
  CalibrationTable table;
  // The instrument's own function gets the potentiometer value cut to an integer, while the
  // built-in formula takes it unrounded: 150 gives 151.2 / 0.50395, about 300.03.
  const auto fieldOf = [&](float pot) {
    return c.fieldOfPotentiometer ? c.fieldOfPotentiometer(static_cast<int>(pot))
                                  : (pot + 1.2) / 0.50395;
  };
  const double reference = fieldOf(PotentiometerValue(300));
  for (int step = 1; step <= kFieldSteps; ++step) {
    CalibrationRow& row = table[step];
    row.potentiometer = PotentiometerValue(NominalField(step));
    // Scaled so that the setting for 300 A/m reads 300; a step with twice that raw field reads
    // 600.
    row.field = static_cast<float>(fieldOf(row.potentiometer) / reference * 300);
    // Must come before the gains, which divide by this field: at exactly 300 they equal the
    // instrument's constants, and at 600 they are half of them.
    if (step == kReferenceStep) row.field = 300;
    row.bulkGain = static_cast<float>(c.bulkGain * 300 / row.field);
    row.anisotropyGain = static_cast<float>(c.anisotropyGain * 300 / row.field);
    row.flag = 'F';
  }
  if (files.exists(name)) files.kill(name);
  WriteCalibrationFile(files, 7, name,
                       CalibrationTitleLine("FACTORY CALIBRATION", 300, "01-05-2026", "10:00:00"),
                       table, columns);
}

void SeedPafaFile(platform::Files& files, const InstrumentConstants& c) {
  // The open below creates the file only if it is missing, so without the deletion records of an
  // older file could survive beyond those written here.
  if (files.exists("PAFA.SAV")) files.kill("PAFA.SAV");
  files.openRandom(2, "PAFA.SAV", measurement::kPafaRecordLength,
                   platform::RandomOpen::kCreateIfMissing);
  // Value i goes to record i + 1: the first five as integers, the nominal volume in record 6 as a
  // decimal.
  const float p[] = {6, 0, 6, 0, 1, static_cast<float>(c.nominalVolume)};
  for (int i = 0; i < 5; ++i) files.putRecord(2, i + 1, measurement::EncodePafaInteger(p[i]));
  files.putRecord(2, 6, measurement::EncodePafaDecimal(p[5]));
  files.putRecord(2, 7, std::string(measurement::kPafaMarker));
  // Number and name of one factor share an index but lie in two separate runs of records; unused
  // places are filled with 0 and "0" to make eight.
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
}

void SeedTextFile(platform::Files& files, std::string_view name, std::string_view text) {
  if (files.exists(name)) files.kill(name);
  files.openOutput(6, name);
  // "a\r\n\r\nb\n" gives the lines "a", "" and "b": blank lines are kept, a final line end adds
  // none, and empty text leaves an empty file.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    files.writeLine(6, line);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  files.close(6);
}

}  // namespace core
