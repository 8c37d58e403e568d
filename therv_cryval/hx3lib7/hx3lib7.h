#pragma once
// HX3LIB7: what the temperature programs hold of their own beside the shared library. The serial
// draining, the delay and the block reader are the shared library's; HX3LIB7 gives the reader
// its profile (the progress on row 1, the text rows above the furnace graph, an error word on the
// working screen, a failed line logged and the bridge stopped) and keeps the exchange log and the
// settings records, which read only the value and write the label field as the caller gives it.

#include <cstdint>
#include <string>
#include <string_view>

#include "measurement_library/library.h"
#include "measurement_library/tzani12/data_blocks.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"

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

// How the temperature programs read a bulk block with the shared library's reader: the progress
// line on row 1 above the graph with the range, date and time, no tones, an error word at row 1
// of the cleared working screen with three beeps a second apart, and a line that fails in the
// middle of a block (a read error, or no word for `wordLimit` seconds: a bridge gone quiet)
// given up: the log line "-> New meas", "S" to the bridge, 5 s, draining. The block then has
// range 0 and the callers measure again.
measurement::BlockReaderProfile BulkBlockReading(double wordLimit);

// What follows a line that failed inside a block (as above).
void GiveUpBlock(measurement::Library& lib);

}  // namespace hx3lib7
