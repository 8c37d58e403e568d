// POSIM's profile: its name and files, its status list and time limits, its texts.

#include "posim/calibration.h"
#include "posim/settings.h"
#include "posim/state.h"

namespace posim {

namespace {

// The texts run into each other: "** FIELD SET" straight into "** END OF ZEROING ".
constexpr std::string_view kPosimStatusList =
    "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** BELT ENABLE "
    "** STOP ** LEVEL HALT ** LEVEL SET ** READY ** FIELD SET"
    "** END OF ZEROING ";

anisotropy::AnisotropyProfile MakePosimProfile() {
  using measurement::Command;
  anisotropy::AnisotropyProfile p;
  p.name = "POSIM";
  p.version = "1.1";
  p.settingsFile = "POSIM.SAV";
  p.portSetting = core::SpecOf(PosimSettingsMap(), &PosimSettings::portSetting);
  p.calibrationFile = "CALQMB4M.SAV";
  p.helpFile = "POSIM.HLP";
  p.gainColumns = core::GainColumns::kOne;
  p.console.discardPendingKeys = false;
  p.viewer.resetColoursOnEscape = false;

  p.exchange.statusList = kPosimStatusList;
  p.exchange.timeouts = {{{Command::kBulk, 25}, {Command::kZero, 25}}, 2, 15, std::nullopt};
  p.exchange.anisotropyBlocks = false;
  p.exchange.restoreCursor = false;
  p.exchange.blocks.errorWords = measurement::BulkErrorDisplay::kManualPosition;

  p.field.confirmed = "** FIELD SET";
  p.field.refused = "** STOP";
  p.field.badReplyBeforeTitle = true;
  p.field.lowFieldPrompt = "--> Press any key to continue";

  p.ends.abortPrompt = "Press any key to abort program ";
  p.ends.versionAbortPrompt = "Press any key to abort program ";
  p.ends.restartAdvice = "Switch off and on QMB-4 and run POSIM again";
  p.ends.restartAdviceInMessage = true;
  p.ends.oldFirmwareAdvice = "For QMB-3 sold before year 2001 use GIRMO ver.3.1 or lower";
  p.ends.firmwareAdvice = "For QMB-3 instrument use GIRMO ver.4.0";
  p.ends.noMessageTitle = "F A T A L   E R R O R";
  p.ends.noMessagePrompt = "Press any key to abort program";
  p.ends.illegalReplyTitle = "F A T A L   E R R O R  ! ";
  p.ends.endResetsPalette = true;
  p.actualVolumeUnitColumn = 30;
  // The series accepts a narrower band of holder values than the rotator's measurement.
  p.calibration.lowestHolder = -10e-6f;
  p.calibration.highestHolder = 0;
  p.calibration.holderAdvice = "          Check the holder, if necessary clean it.";

  // The bulk dialogue: the curve refused for 7 s, and only once the specimen is in the hand.
  p.bulk.curveRefusalSeconds = 7;
  p.bulk.curvePrompt = kCurvePrompt;

  // The service screen: its own warning in the terminal, which only "Q" leaves and which drains
  // the line before every key; its factory calibration's columns.
  p.service.screen = static_cast<core::Continuation>(Continuation::kServiceScreen);
  p.service.terminal.warning =
      "Warning : Improper use of control commands may cause unexpected efect !";
  p.service.terminal.lowerCaseQuits = false;
  p.service.terminal.drainBeforeStop = true;
  p.service.terminal.timeWord = false;
  p.service.terminal.markTimingWord = false;
  p.service.terminal.emptyLinesBeforeEnd = 1;
  anisotropy::FactoryCalibrationProfile& factory = p.service.factory;
  factory.title = "FACTORY CALIBRATION : ";
  factory.head = " N  d.p. Hapx.  H[A/m]    Bulk       ";
  factory.highHead = factory.head;
  factory.highHeadColumn = 43;
  factory.highColumn = 43;
  factory.stepMask = "##  ###  ###.#";
  factory.lowFieldColumn = 17;
  factory.highFieldColumn = 59;
  factory.autoRangeAfterStep = false;
  factory.modeEndsBeforeFields = true;

  p.contact = measurement::BridgeCommand::Of(Command::kContact);
  p.contactReply = "** BELT DISABLE  ";
  // The specimen chain: its page file, the viewer before the help key goes off, a line end
  // behind each .ASC page's form feed, the key line hidden while printing, its own entry; the
  // statistics block with the standard error in two decimals and one row of angles, one per
  // pair of principal axes.
  p.specimenChain.pageFile = "POSIM.TMP";
  p.specimenChain.ascFormFeedLineEnd = true;
  p.specimenChain.viewerBeforeHelpOff = true;
  p.specimenChain.hideKeyLineWhilePrinting = true;
  p.specimenChain.entry = static_cast<core::Continuation>(Continuation::kSpecimenEntry);
  p.specimenChain.standardErrorColumn = 28;
  p.specimenChain.standardErrorMask = "#######.##";
  p.specimenChain.confidenceAngleHeads = {"E12", "E23", "E13"};

  p.mainScreen = static_cast<core::Continuation>(Continuation::kMainScreen);
  p.auxScreen = static_cast<core::Continuation>(Continuation::kAuxScreen);
  return p;
}

}  // namespace

const anisotropy::AnisotropyProfile& PosimProfile() {
  static const anisotropy::AnisotropyProfile profile = MakePosimProfile();
  return profile;
}

PosimState::PosimState(platform::Pc& thePc)
    : anisotropy::AnisotropyProgram(thePc, PosimProfile()) {}

}  // namespace posim
