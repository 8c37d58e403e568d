// THERV's and CRYVAL's profiles: their names and files, status lists, time limits and texts.

#include "therv_cryval/ends.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"
#include "therv_cryval/state.h"

namespace therv_cryval {

namespace {

constexpr std::string_view kThervStatusList =
    "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** STOP ** LEVEL SET"
    " ** END OF ZEROING ** HX-3 READY ** COOLING IS OK ** Cool test ON";
constexpr std::string_view kCryvalStatusList =
    "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** STOP ** LEVEL SET"
    " ** END OF ZEROING ** HX-3 READY ** COOLING IS OK ** Cool test OFF";

TemperatureProfile MakeProfile(Instrument instrument) {
  using measurement::Command;
  const bool furnace = instrument == Instrument::kFurnace;
  TemperatureProfile t;
  t.instrument = instrument;
  t.title = furnace ? "P R O G R A M     T H E R V" : "P R O G R A M    C R Y V A L";
  t.titleColumn = furnace ? 25 : 24;
  t.logFile = furnace ? "THERV.LOG" : "CRYVAL.LOG";
  t.lastSettingsRecord = furnace ? 15 : 14;
  t.replyTimeout = furnace ? 15 : 5;
  t.communicationAdvice = furnace ? "Switch off and on the QMB-4S and run THERV program again"
                                  : "Switch off and on the QMB-4S and run CRYVAL program again";

  core::ProgramProfile& p = t.program;
  p.name = furnace ? "THERV" : "CRYVAL";
  p.version = "7.0";
  p.settingsFile = furnace ? "THERV.SAV" : "CRYVAL.SAV";
  p.calibrationFile = "CALQMB4M.SAV";
  p.gainColumns = core::GainColumns::kOne;
  p.console.discardPendingKeys = true;
  p.console.clearedLabel = "";
  p.console.keyLineStaysShown = false;

  p.exchange.statusList = furnace ? kThervStatusList : kCryvalStatusList;
  p.exchange.timeouts = {{{Command::kBulk, 20}, {Command::kZero, 20}, {Command::kFurnaceInit, 20}},
                         3,
                         t.replyTimeout,
                         std::nullopt};
  p.exchange.anisotropyBlocks = false;
  // No byte-arrival event: the count of waiting bytes polled, one limit for the whole line of
  // any length, nothing on the status line; the bridge's error replies are its own, the bulk
  // header stands on row 1 while its block comes; Menu waits while a reply is read; a read
  // error sends the command again, the sixth in a row ends the run; every failure is logged.
  p.exchange.firstByte = core::ExchangeProfile::FirstByte::kPolled;
  p.exchange.showOnStatusLine = false;
  p.exchange.errorReplies = true;
  p.exchange.bulkHeaderOnRow1 = true;
  p.exchange.heldWhileReading = core::Keys({1});
  p.exchange.readErrors.resend = true;
  p.exchange.log = [](core::ProgramCore& core, std::string_view event) {
    hx3lib7::AppendToExchangeLog(core.pc, event);
  };
  // A bridge gone quiet in a block is given up after as long as a bulk reply may take.
  p.exchange.blocks = hx3lib7::BulkBlockReading(p.exchange.timeouts.of(Command::kBulk));

  p.field.confirmed = "** FIELD SET";
  p.field.refused = "** STOP";
  p.field.replyLimit = 5;
  p.field.badReplyBeforeTitle = true;
  p.field.showOnStatusLine = false;
  p.field.settleSeconds = 1;
  p.calibration.ratedFlag = 'U';
  p.ends.abortPrompt = "Press any key to abort program ";
  p.ends.versionAbortPrompt = "Press any key to abort program ";
  p.ends.restartAdvice = furnace ? "Switch off and on QMB-4S and run THERV program again"
                                 : "Switch off and on QMB-4S and run CRYVAL program again";
  p.ends.oldFirmwareAdvice = furnace ? "For QMB-3S sold before year 2001 use GIRTO ver.4.0"
                                     : "For QMB-3S sold before year 2001 use GIRTOL ver.2.0";
  p.ends.firmwareAdvice = furnace ? "For QMB-3S instrument use GIRTO ver.6.1"
                                  : "For QMB-3S instrument use GIRTOL ver.5.4";
  p.contact = measurement::BridgeCommand::Of(Command::kContact);
  p.contactReply = "** BELT DISABLE  ";
  p.mainScreen = static_cast<core::Continuation>(Continuation::kRunScreen);
  p.auxScreen = static_cast<core::Continuation>(Continuation::kRunScreen);
  p.beforeLineCloses = &SwitchHeaterOffAtEnd;
  p.onFault = &SwitchHeaterOffAtEnd;
  return t;
}

}  // namespace

const TemperatureProfile& ThervProfile() {
  static const TemperatureProfile profile = MakeProfile(Instrument::kFurnace);
  return profile;
}

const TemperatureProfile& CryvalProfile() {
  static const TemperatureProfile profile = MakeProfile(Instrument::kCryostat);
  return profile;
}

}  // namespace therv_cryval
