#pragma once
// HX3LIB7: what the temperature programs link in place of the shared library's data-block and
// settings-record module. The serial draining and the delay are the shared library's own; the
// block reader shows its progress on row 1 (the text rows above the furnace graph), reports an
// error word on the working screen, logs a read error and stops the bridge; the bulk result also
// gives the standard error of its fit; the record routines read only the value and write the
// label field as the caller gives it.

#include <cstdint>
#include <string>
#include <string_view>

#include "measurement_library/library.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"
#include "measurement_library/tzmat1/matrix.h"
#include "platform/clock.h"

namespace hx3lib7 {

using measurement::DrainSerialInput;
using measurement::WaitSeconds;

// --- The exchange log ---------------------------------------------------------------------

// THERV.LOG or CRYVAL.LOG, open for appending for the whole run.
inline constexpr int kExchangeLogChannel = 11;

// "mm-dd-yyyy hh:mm:ss " and the event.
std::string ExchangeLogLine(std::string_view date, std::string_view time, std::string_view event);
// One line with the clock's date and time. Nothing is written while the log is not open; a
// line the disk refuses is dropped, since a full disk must not stop a run with the furnace hot.
void AppendToExchangeLog(platform::Pc& pc, std::string_view event);

// --- Settings records ---------------------------------------------------------------------

inline constexpr int kLabelFieldLength = 23;

// The value in the general number form, blanks to column 25, the 23-character label field as
// given (cut or padded), CR LF.
std::string EncodeSettingsRecord(float value, std::string_view labelField);
// A label padded to 22 characters and "|": the field the callers hand the writer, which makes
// the record the shared library writes for the bare label.
std::string LabelField(std::string_view label);

// Reads only the value of the record; `label` is left as it was. Errors as the shared reader.
void ReadSettingsRecord(measurement::Library& lib, std::int16_t recordNumber, float& value,
                        std::string& label);
void WriteSettingsRecord(measurement::Library& lib, std::int16_t recordNumber, float value,
                         std::string_view labelField);

// --- Bulk blocks -----------------------------------------------------------------------------

// Where the reader writes: row 1, the top text row.
inline constexpr int kBlockRow = 1;

// Reads a bulk block of 2 x pairCount samples into readings 1 to 2 x pairCount.
// - `blockErrorFlag` -1 when an error word ended the block: its message at row 1, three beeps a
//   second apart, `range` the block's range word, `blockScale` not set.
// - A read error on the line, or no word for `wordLimit` seconds (a bridge gone quiet in the
//   middle of a block): the log line "-> New meas", range 0, "S" to the bridge, 5 s, draining.
// - A range word outside 1-4: range 0 (the caller measures again).
void ReceiveBulkBlock(measurement::Library& lib, std::int16_t pairCount,
                      measurement::Vector& readings, float& blockScale, std::int16_t& restartFlag,
                      std::int16_t& blockErrorFlag, std::int16_t& range,
                      double wordLimit = platform::kForever);

// One bulk block of 400 readings fitted: value = step x f, drift = drift x f x 1000, standard
// error = the fit's standard error x f, with f = the block's scale x lib.bulkGain. A block that
// failed (read error, bad range, or an error word) gives range 0 and value, drift and standard
// error 0, so the callers measure again instead of taking a zero as a point.
void ReceiveBulkResult(measurement::Library& lib, float& value, float& drift, float& standardError,
                       std::int16_t& range, double wordLimit = platform::kForever);

}  // namespace hx3lib7
