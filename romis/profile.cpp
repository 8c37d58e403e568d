// ROMIS's profile: its name and files, its status list and time limits, its texts.

#include "romis/settings.h"
#include "romis/state.h"

namespace romis {

namespace {

// The adjacent literals join into one string, and each piece ends in a space, so the last text of
// one row stays apart from the "**" that opens the next.
constexpr std::string_view kRomisStatusList =
    "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** BELT ENABLE "
    "** STOP ** LEVEL HALT ** LEVEL SET ** READY "
    "** END OF ZEROING ";

// Fills in only what this program sets for itself; fields not assigned keep the defaults of
// AnisotropyProfile.
anisotropy::AnisotropyProfile MakeRomisProfile() {
  using measurement::Command;
  anisotropy::AnisotropyProfile p;
  p.name = "ROMIS";
  p.version = "1.2";
  p.settingsFile = "ROMIS.SAV";
  // The port is looked up by its member in the settings map, so its record number (1) and its
  // range (1 to 4) are stated only there.
  p.portSetting = core::SpecOf(RomisSettingsMap(), &RomisSettings::portSetting);
  p.calibrationFile = "CALQMB4.SAV";
  p.helpFile = "ROMIS.HLP";
  p.gainColumns = core::GainColumns::kTwo;
  p.console.discardPendingKeys = true;

  p.exchange.statusList = kRomisStatusList;
  // Up and down get a limit of 5, the other five commands 25; the 7 after the list matches its
  // number of entries and must follow it when a command is added.
  p.exchange.timeouts = {{{Command::kInitialise, 25},
                          {Command::kStop, 25},
                          {Command::kBulk, 25},
                          {Command::kAnisotropy, 25},
                          {Command::kZero, 25},
                          {Command::kUp, 5},
                          {Command::kDown, 5}},
                         7,
                         15,
                         25};
  p.exchange.anisotropyBlocks = true;
  p.exchange.samplesPerRevolution = kSamplesPerRevolution;
  p.exchange.revolutionsPerRange = kRevolutionsPerRange;
  p.exchange.restoreCursor = true;

  p.field.confirmed = "** FIELD SET     ";
  p.ends.abortPrompt = "Press any key to abort program";
  p.ends.versionAbortPrompt = "Press any key to abort program ";
  p.ends.restartAdvice = "Switch off and on QMB-4 and run ROMIS again";
  p.ends.oldFirmwareAdvice = "For QMB-3S sold before year 2001 use GIRSO ver.3.1 or lower";
  p.ends.firmwareAdvice = "For QMB-3S instrument use GIRSO ver.4.0";
  p.contact = measurement::BridgeCommand::Of(Command::kContactRotator);
  // Padded with blanks to 17 characters, the same width as the field confirmation above.
  p.contactReply = "** BELT ENABLE   ";
  p.calibration.ratedFlag = 'F';
  // The accepted range runs from -20 to 5 in units of 1e-6, four times as far below zero as above
  // it, so a weakly diamagnetic holder passes.
  p.calibration.lowestHolder = -20e-6f;
  p.calibration.highestHolder = 5e-6f;
  p.calibration.holderAdvice = "          Check if holder is empty, if necessary clean it.";
  // The profile stores the shared continuation type, so this program's own values are cast on the
  // way in.
  p.mainScreen = static_cast<core::Continuation>(Continuation::kMainScreen);
  p.auxScreen = static_cast<core::Continuation>(Continuation::kAuxScreen);
  p.specimenChain.pageFile = "ROMIS.TMP";
  p.specimenChain.ascFormFeedLineEnd = false;
  p.specimenChain.viewerBeforeHelpOff = false;
  p.specimenChain.hideKeyLineWhilePrinting = false;
  p.specimenChain.entry = static_cast<core::Continuation>(Continuation::kSpecimenEntry);
  // The service screen's terminal and factory calibration are the defaults of the profile.
  p.service.screen = static_cast<core::Continuation>(Continuation::kServiceScreen);
  return p;
}

}  // namespace

// Built at the first call and kept until the program ends, so the reference may be held by every
// state.
const anisotropy::AnisotropyProfile& RomisProfile() {
  static const anisotropy::AnisotropyProfile profile = MakeRomisProfile();
  return profile;
}

RomisState::RomisState(platform::Pc& thePc)
    : anisotropy::AnisotropyProgram(thePc, RomisProfile()) {}

}  // namespace romis
