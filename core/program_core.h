#pragma once
// The part of a program's state that every program of the suite has, and the profile of what
// differs between them where they run the same routine.
//
// Each program's state record derives from `ProgramCore`; the routines the programs share take
// the core (and read the program's differences from its `profile`), so one routine serves all
// of them. A program's own routines take its own state record.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/calibration_file.h"
#include "core/console.h"
#include "core/field.h"
#include "core/key_hold.h"
#include "core/setting_range.h"
#include "core/tolerance.h"
#include "core/viewer.h"
#include "measurement_library/library.h"
#include "measurement_library/tzani12/data_blocks.h"
#include "measurement_library/wire.h"
#include "platform/events.h"
#include "platform/pc.h"

namespace core {

// A screen entry of a program, where an abandon continues (the trampoline's target).
using Continuation = int;

// After a serial read error inside a reply line: the byte dropped (the rotator program's rule),
// or the command sent again, as a whole, after a pause (the temperature programs').
struct ReadErrorRetry {
  bool resend = false;
  // Read errors in a row that are retried; the next one ends the exchange (kRetriesExhausted).
  int allowed = 5;
  // A bulk measurement is stopped with "S" first and given this long.
  double stopPause = 4;
  double pause = 1;
};

// How a program exchanges commands with the bridge. By default as the rotator and
// manual-position programs do: the first reply byte awaited on the byte-arrival event, the line
// exactly a status message, shown on the status line, a byte in error dropped.
struct ExchangeProfile {
  std::string_view statusList;
  measurement::ReplyTimeouts timeouts;
  // How the reply is awaited and taken: the first byte on the byte-arrival event within the
  // command's limit, then `lineLimit` for the rest of the line, which must be exactly a status
  // message's 19 bytes (its first 17 the text); or, in the temperature programs, which have no
  // such event, the count of waiting bytes polled, the command's limit covering the whole line
  // from the send on, a line of any length with its last two bytes (the terminators) dropped.
  enum class FirstByte { kArrivalEvent, kPolled };
  FirstByte firstByte = FirstByte::kArrivalEvent;
  // Seconds from the first reply byte to the end of its line.
  double lineLimit = 3;
  // The reply's 17 characters on the status line at column 60 (a zeroing error blinking there).
  bool showOnStatusLine = true;
  // Replies beginning with "E" are the bridge's errors ("E8 BAD COOLING", "E7 ZEROING ERROR",
  // any other) instead of texts the program does not know (only the zeroing error is one).
  bool errorReplies = false;
  // The bulk header written at row 1, with 20 blanks, before its block is read.
  bool bulkHeaderOnRow1 = false;
  // The soft keys held while a reply line is read (a press waits until the line is complete).
  SoftKeySet heldWhileReading = 0;
  // The heating power's four digits follow "H" after this pause.
  float heatingDigitsPause = 0.5f;
  ReadErrorRetry readErrors;
  // Appends one line to the program's exchange log: a reply that did not come, a read error and
  // its retry; nothing by default.
  void (*log)(struct ProgramCore& core, std::string_view event) = nullptr;
  // Only the rotator program receives anisotropy blocks; elsewhere "** ANISO" is illegal.
  bool anisotropyBlocks = false;
  std::int16_t samplesPerRevolution = 32;
  std::span<const std::int16_t> revolutionsPerRange;  // by range, from range 1
  // The rotator program puts the cursor back where it stood before the exchange.
  bool restoreCursor = true;
  // How the program's block reader shows a block and what a line that fails in one leads to.
  measurement::BlockReaderProfile blocks;
};

// How a program sets the field: the reply that confirms it, compared over its own length.
struct FieldProfile {
  std::string_view confirmed = "** FIELD SET     ";
  // A reply that begins with this text refuses the field without ending the program (the
  // bridge keeps the field it had); empty: every reply but the confirmation is a bad one.
  std::string_view refused;
  // Seconds for the whole reply line after the command.
  double replyLimit = 5;
  // A bad reply shows before the fatal-error title ("Bad message received"), not after it
  // ("Bad message received :" and the reply).
  bool badReplyBeforeTitle = false;
  // The key prompt after the low-field note.
  std::string_view lowFieldPrompt = "--> Press any key continue";
  // After the confirmation: the field on the status line, and the pause before going on.
  bool showOnStatusLine = true;
  float settleSeconds = 0.5f;
};

// Texts of the program's ends and start.
struct EndTexts {
  std::string_view abortPrompt = "Press any key to abort program";
  std::string_view versionAbortPrompt = "Press any key to abort program ";
  std::string_view restartAdvice;  // "Switch off and on QMB-4 and run ROMIS again"
  // The restart advice stands in the communication error's message, before the key prompt
  // (and an unexpected first reply ends without it), instead of after the key prompt.
  bool restartAdviceInMessage = false;
  std::string_view oldFirmwareAdvice;
  std::string_view firmwareAdvice;
  // The title and prompt of the end after no reply came; an empty prompt is `abortPrompt`.
  std::string_view noMessageTitle = "F A T A L   E R R O R ";
  std::string_view noMessagePrompt;
  // The title over an illegal reply.
  std::string_view illegalReplyTitle = "F A T A L   E R R O R ";
  // The program's end puts the palette back instead of making the whole screen the window.
  bool endResetsPalette = false;
};

struct ProgramProfile {
  std::string_view name;             // "ROMIS"
  std::string_view version;          // "1.2", as the title screen shows it
  std::string_view settingsFile;     // "ROMIS.SAV"
  std::string_view calibrationFile;  // "CALQMB4.SAV"
  std::string_view helpFile;         // "ROMIS.HLP"
  GainColumns gainColumns = GainColumns::kOne;
  ConsoleProfile console;
  ViewerProfile viewer;
  ExchangeProfile exchange;
  FieldProfile field;
  EndTexts ends;
  // Settings record 1, the serial port, as the program's settings map gives it: the start-up
  // reads it before the map is loaded, and refuses a value outside its range before it opens a
  // line.
  SettingSpec portSetting{1, "COM PORT", Whole16()};
  // The column of "ccm" beside "Actual volume".
  int actualVolumeUnitColumn = 31;
  CalibrationProfile calibration;
  // The first-contact command and the reply that must begin its line.
  measurement::BridgeCommand contact =
      measurement::BridgeCommand::Of(measurement::Command::kContact);
  std::string_view contactReply = "** BELT DISABLE  ";
  // The screen entries a refused field or a missing help file (main) and a refused measurement
  // (auxiliary) continue at.
  Continuation mainScreen = 0;
  Continuation auxScreen = 0;
  // The program's last words to the bridge before the serial line closes at its end (the
  // temperature programs switch the heater off); nothing by default.
  void (*beforeLineCloses)(struct ProgramCore& core) = nullptr;
  // What leaves the instrument safe as soon as a fault stops the program, before its message
  // waits for the operator: at the start of every fatal end and before the index-field error
  // waits for Esc (the temperature programs switch the heater off); nothing by default.
  void (*onFault)(struct ProgramCore& core) = nullptr;
};

// The field the bridge holds and the one the operator asked for.
struct FieldState {
  float currentField = 300;
  float previousField = 300;  // what an abandon restores
  std::int16_t fieldStep = kReferenceStep;
  float factoryMode = 0;  // -1 while the factory calibration runs
  // The field the bridge confirmed last and its step: kept when a field is refused.
  float confirmedField = 300;
  std::int16_t confirmedStep = kReferenceStep;
  // Per step, the field the potentiometer byte last confirmed there gives: (p + 1.2) / 0.50395
  // A/m (kept in memory for the factory calibration's report).
  std::array<float, kFieldSteps + 1> approximateField{};
};

struct ProgramCore : FieldState {
  ProgramCore(platform::Pc& thePc, const ProgramProfile& theProfile)
      : pc(thePc), lib(thePc), profile(theProfile) {}
  ProgramCore(const ProgramCore&) = delete;
  ProgramCore& operator=(const ProgramCore&) = delete;

  platform::Pc& pc;
  measurement::Library lib;
  const ProgramProfile& profile;

  // The program-wide keys bound at start-up.
  platform::TrapId ctrlQ;
  platform::TrapId service;

  // The serial line named by settings record 1, and the directory at start.
  int portNumber = 1;
  std::string portDigit = "1";
  std::string dataPath;

  // The command exchange; `commandPending` from a command's send until its reply (and block)
  // have been taken in.
  bool arrivalFlag = false;
  bool commandPending = false;
  std::string lastReplyText;
  float executionTime = 0;
  // Read errors in a row in reply lines (a complete line starts the count again).
  int readErrorsInARow = 0;
  // The four digits last sent after "H"; none yet this run.
  std::optional<std::string> lastHeatingDigits;
  // The last bulk block's reading, kept until the next one: ROMIS's total susceptibility is
  // taken from it at the evaluation, the holder and bulk series leave their mean in it, POSIM's
  // series keeps a typed position value there.
  measurement::BulkReading lastBulk;

  // The calibration table and the gains of the current field step.
  CalibrationTable table;
  float anisotropyGain = 0;

  // The soft keys the screen shown offers: only these are ever held or switched on again.
  SoftKeySet offeredKeys = 0;
  // A fatal end has begun: no trap is switched on again.
  bool ending = false;

  // Counts the handlers of a screen's keys that have returned: each one ends a pass of the
  // screen's loop, which then binds and labels its keys afresh.
  std::uint64_t handlersReturned = 0;
};

}  // namespace core
