#pragma once
// POSIM's calibration standard, user calibration and holder (the AUX screen's " Etal ", "  Cal "
// and "  Hol "), and its writer of the calibration table. The operator puts the standard or the
// empty holder into the coil by hand at the first tone of every bulk measurement, so each job
// shows its insertion prompt and waits for the space bar first; a "B" that brings no valid
// reading is measured again (the operator inserts once more at its tone), never taken over.
//
// CALQMB4M.SAV is written with every row as held: a change of standard keeps all gains and
// flags, a user calibration changes the current step's gain and flag, the factory calibration
// all 21 rows; after the factory calibration CALQMB4M.gnb reports each step's values.

#include <array>
#include <string>
#include <string_view>

#include "anisotropy/factory_calibration.h"
#include "posim/state.h"

namespace posim {

// The insertion prompts: a title, its underline, what to insert and when, the space bar.
using InsertionPrompt = std::array<std::string_view, 7>;
extern const InsertionPrompt kCalibrationPrompt;  // the user calibration
extern const InsertionPrompt kHolderPrompt;       // the holder, three times
extern const InsertionPrompt kFactoryPrompt;      // the standard at all 21 fields
extern const InsertionPrompt kCurvePrompt;        // the specimen at all 21 fields (k-H curve)

// AUX F2 " Etal ": the standard shown and, on Y, changed: POSIM.SAV "ETAL" the new value,
// "HOLDER" 0, "GAIN" as it was, CALQMB4M.SAV rewritten as "CALIBRATION STANDARD CHANGED" with
// every gain and flag unchanged.
void EditCalibrationStandard(PosimState& state);

// AUX F3 "  Cal ": the standard measured at the current field step; its OLD, MEAS and NEW lines;
// saved on a carriage return when every value lies within tolerance (the step's gain and flag
// "U"; POSIM.SAV "GAIN" when the step is 300 A/m), else the warning and nothing written. The
// settings and the table are loaded afresh at its end (F9 " Kill " reloads them too).
void RunUserCalibration(PosimState& state);

// The end of a user calibration, whichever way it is left (its own end, Kill, a reply POSIM
// does not know, a table the disk refuses): the settings and the table as the files now hold
// them. Nothing when no calibration is open.
void CloseUserCalibration(PosimState& state);

// AUX F4 "  Hol " (also the bulk dialogue's holder): refused at an uncalibrated step; at 300 A/m
// the empty holder three times, its mean saved as POSIM.SAV "HOLDER" on a carriage return (a
// value outside -10e-6 to 0 asks Y or N first); the field as before, the settings reloaded.
void MeasureHolder(PosimState& state);

// The program's calibration writer: CALQMB4M.SAV with the title line ("<title> :<field>A/m  date
// time") and the 21 rows as held, then POSIM.SAV "GAIN" from step 18; with the factory run's
// ratios, CALQMB4M.gnb after them. Each file is replaced whole; a write that fails is reported
// with the file left as it was, and the main screen follows.
void WriteCalibrationTable(PosimState& state, std::string_view title,
                           const anisotropy::StepValues* factoryRatios = nullptr);

// One line of CALQMB4M.gnb: "###  ####.#  ####.#  ###.#####" with the potentiometer value, the
// approximate field, the field and the ratio, a blank and the flag.
std::string FactoryGainRowLine(const core::CalibrationRow& row, float approximateField,
                               float ratio);

}  // namespace posim
