#pragma once
// The part of a program's state that every program of the suite has, and the profile of what
// differs between them where they run the same routine.
//
// Each program's state record derives from `ProgramCore`; the routines the programs share take
// the core (and read the program's differences from its `profile`), so one routine serves all
// of them. A program's own routines take its own state record.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "measurement_library/library.h"
#include "platform/events.h"
#include "platform/pc.h"
#include "rotator/core/calibration_file.h"
#include "rotator/core/console.h"
#include "rotator/core/viewer.h"
#include "rotator/core/field.h"
#include "rotator/core/tolerance.h"
#include "rotator/core/wire.h"

namespace core {

// A screen entry of a program, where an abandon continues (the trampoline's target).
using Continuation = int;

// How a program exchanges commands on the byte-arrival event (the rotator and manual-position
// programs).
struct ExchangeProfile {
  std::string_view statusList;
  ReplyTimeouts timeouts;
  // Seconds from the first reply byte to the end of its line.
  double lineLimit = 3;
  // Only the rotator program receives anisotropy blocks; elsewhere "** ANISO" is illegal.
  bool anisotropyBlocks = false;
  std::int16_t samplesPerRevolution = 32;
  std::span<const std::int16_t> revolutionsPerRange;  // by range, from range 1
  // The rotator program puts the cursor back where it stood before the exchange.
  bool restoreCursor = true;
};

// How a program sets the field: the reply that confirms it, compared over its own length.
struct FieldProfile {
  std::string_view confirmed = "** FIELD SET     ";
  // Seconds for the whole reply line after the command.
  double replyLimit = 5;
};

// Texts of the program's ends and start.
struct EndTexts {
  std::string_view abortPrompt = "Press any key to abort program";
  std::string_view versionAbortPrompt = "Press any key to abort program ";
  std::string_view restartAdvice;  // "Switch off and on QMB-4 and run ROMIS again"
  std::string_view oldFirmwareAdvice;
  std::string_view firmwareAdvice;
};

struct ProgramProfile {
  std::string_view name;             // "ROMIS"
  std::string_view version;          // "1.2", as the title screen shows it
  std::string_view settingsFile;     // "ROMIS.SAV"
  std::string_view calibrationFile;  // "CALQMB4.SAV"
  std::string_view helpFile;         // "ROMIS.HLP"
  GainColumns gainColumns = GainColumns::kOne;
  ConsoleProfile console;
  ExchangeProfile exchange;
  FieldProfile field;
  EndTexts ends;
  CalibrationProfile calibration;
  // The first-contact command and the reply that must begin its line.
  BridgeCommand contact = BridgeCommand::Of(Command::kContact);
  std::string_view contactReply = "** BELT DISABLE  ";
  // The screen entries a refused field or a missing help file (main) and a refused measurement
  // (auxiliary) continue at.
  Continuation mainScreen = 0;
  Continuation auxScreen = 0;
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

  // The calibration table and the gains of the current field step.
  CalibrationTable table;
  float anisotropyGain = 0;

  // The console helpers' last answer and the text viewer.
  std::string answerText;
  Viewer viewer;

  // Counts the handlers of a screen's keys that have returned: each one ends a pass of the
  // screen's loop, which then binds and labels its keys afresh.
  std::uint64_t handlersReturned = 0;
};

}  // namespace core
