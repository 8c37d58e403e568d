#include "posim/service.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "anisotropy/calibration_steps.h"
#include "anisotropy/factory_calibration.h"
#include "core/calibration_file.h"
#include "core/calibration_steps.h"
#include "core/console.h"
#include "core/program_ends.h"
#include "core/screens.h"
#include "measurement_library/tzmat1/delay.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "platform/line_input.h"
#include "platform/runtime_error.h"
#include "posim/calibration.h"
#include "posim/exchange.h"
#include "posim/settings.h"

namespace posim {

using measurement::Command;
using measurement::FormatEngineering;

namespace {

constexpr int kReportChannel = 4;
constexpr int kHighestRange = 4;
// The measurement area of the bulk test: its lines scroll there, under the column heads.
constexpr int kAreaTop = 5;
constexpr int kAreaBottom = 22;
constexpr int kProgressRow = 23;
// The deviations are shown for the last 15 measurements.
constexpr int kDeviationsShown = 15;

// One key, upper-cased, echoed with its line end (an extended key answers nothing).
std::string AnswerKey(platform::Pc& pc) {
  const platform::KeyEvent key = pc.waitKey();
  std::string answer;
  if (!key.extended())
    answer = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key.ascii))));
  pc.screen().print(answer);
  pc.screen().newline();
  return answer;
}

// An integer asked again until it is at least `fewest`.
int AskCount(platform::Pc& pc, std::string_view prompt, int fewest) {
  for (;;) {
    const int count = static_cast<int>(
        platform::Input(pc, prompt, {platform::InputItemKind::kInteger})[0].number);
    if (count >= fewest) return count;
  }
}

void PrintLine(platform::Printer& printer, std::string_view line) {
  printer.print(line);
  printer.newline();
}

void PrintAt(platform::Screen& screen, int column, std::string_view text) {
  screen.locate(screen.row(), column);
  screen.print(text);
}

// The report replaced whole with the tests measured so far: a write that fails leaves it as it
// was (whole tests only) and is reported.
void WriteReport(PosimState& state, const std::string& name,
                 const std::vector<std::string>& lines) {
  platform::Files& files = state.pc.files();
  try {
    files.close(kReportChannel);
    files.replaceWhole(kReportChannel, name, [&] {
      for (const std::string& line : lines) files.writeLine(kReportChannel, line);
    });
  } catch (const platform::FileError& e) {
    state.pc.screen().viewPrint(3, 24);
    core::ReportWriteError(state, name, e);
  }
}

// What the bulk test asks before it measures.
struct BulkTestQuestions {
  std::string serial;
  std::string print;     // "Y": the results on the printer
  std::string printAll;  // "Y": every measurement too
  std::string remark;
  int tests = 0;
  int measurements = 0;
};

BulkTestQuestions AskBulkTestQuestions(PosimState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  BulkTestQuestions q;
  // Its characters name the report: letters and digits only.
  do {
    screen.locate(5, 1);
    screen.print(std::string(platform::kScreenColumns, ' '));
    screen.locate(5, 1);
    q.serial = platform::InputText(pc, "QMB-4 serial number [xxx]");
  } while (!SerialNumberAccepted(q.serial));
  screen.print("Print data [y/n] ? ");
  q.print = AnswerKey(pc);
  if (q.print == "Y") {
    screen.print("Print ALL data [y/n] ?   no means the ONLY RESULTS are printed ");
    q.printAll = AnswerKey(pc);
  }
  q.remark = platform::InputText(pc, "Remark ( 25 chars. max.) ").substr(0, kBulkTestRemarkLength);
  // At least one test of at least two measurements: the mean divides by N, the error by N - 1.
  q.tests = AskCount(pc, "Number of tests ", 1);
  q.measurements =
      AskCount(pc, "Number of measurements for each test ", kFewestBulkTestMeasurements);
  return q;
}

// What an exchange that brought no valid reading said instead, for the report.
std::string FailureOf(const core::ExchangeResult& result) {
  if (result.outcome == core::ExchangeResult::Outcome::kBulkBlock) return "NO VALID BLOCK";
  return result.reply.lastReplyText;
}

void ShowBulkTestHeads(platform::Screen& screen) {
  for (const auto& [column, text] :
       {std::pair{4, "N"}, std::pair{11, "Range"}, std::pair{25, "Bulk"}, std::pair{42, "Error"},
        std::pair{56, "Error %"}, std::pair{71, "Drift"}}) {
    screen.locate(3, column);
    screen.print(text);
  }
}

// One test: N + 1 measurements, each from a valid block of its own exchange, their lines on the
// screen, in the report and (print-all) on the printer; then the statistics. A failed attempt is
// measured again, and it stands in the report, and on the printer whenever the report is
// printed, on a line of its own: a bridge that fails never reads clean. Returns what the test
// measured.
BulkTestRecord RunOneBulkTest(PosimState& state, const BulkTestQuestions& q, int t,
                              std::vector<std::string>& report) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  platform::Printer& printer = pc.printer();
  const int n = q.measurements;
  BulkTestRecord record;
  record.readings.assign(static_cast<std::size_t>(n) + 1, 0);
  record.drifts.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int m = 0; m <= n; ++m) {
    const int row = screen.row();
    screen.viewPrint(kProgressRow, kProgressRow);
    screen.locate(kProgressRow, 66);
    screen.print("Test #" + platform::PrintedNumber(static_cast<float>(t)));
    core::ExchangeResult block = MeasureBulkOnce(state);
    while (!IsValidBulkReading(block)) {
      const std::string failure = BulkTestFailureLine(m, FailureOf(block));
      if (q.print == "Y") PrintLine(printer, failure);
      report.push_back(failure);
      block = MeasureBulkOnce(state);
    }
    screen.viewPrint(kAreaTop, kAreaBottom);
    screen.locate(row, 1);
    screen.print(platform::FormatUsing("####", m));
    screen.tab(12);
    screen.print(platform::PrintedNumber(static_cast<std::int32_t>(state.readingValidFlag)));
    screen.tab(22);
    screen.print(FormatEngineering(block.bulk.value, 4));
    screen.nextZone();
    screen.tab(69);
    screen.print(FormatEngineering(block.bulk.drift, 2));
    screen.newline();
    const std::string line =
        BulkTestMeasurementLine(m, state.readingValidFlag, block.bulk.value, block.bulk.drift);
    if (q.printAll == "Y") PrintLine(printer, line);
    report.push_back(line);
    record.readings[static_cast<std::size_t>(m)] = block.bulk.value;
    record.drifts[static_cast<std::size_t>(m)] = block.bulk.drift;
  }

  const BulkTestStatistics& s = record.statistics =
      EvaluateBulkTest(record.readings, record.drifts);
  screen.newline();
  screen.print("Resulting");
  screen.tab(22);
  screen.print(FormatEngineering(s.mean, 4));
  screen.tab(69);
  screen.print(FormatEngineering(s.meanDrift, 2));
  screen.newline();

  // The deviations of the last 15, from the area's top down over the right of its lines.
  screen.locate(kAreaTop, 1);
  for (int m = std::max(0, n - (kDeviationsShown - 1)); m <= n; ++m) {
    measurement::WaitSeconds(state.lib, 0.5f);
    PrintAt(screen, 40, FormatEngineering(s.deviations[static_cast<std::size_t>(m)], 2));
    PrintAt(screen, 52,
            platform::FormatUsing("######.##", s.errorPercents[static_cast<std::size_t>(m)]));
    screen.newline();
  }
  screen.newline();
  PrintAt(screen, 40, FormatEngineering(s.standardError, 2));
  PrintAt(screen, 54, platform::FormatUsing("####.##", s.standardErrorPercent));
  screen.newline();

  const std::string result =
      BulkTestResultLine(q.serial, n, s, pc.clock().dateText(), pc.clock().timeText());
  report.push_back(result);
  report.push_back(" ");
  if (q.print == "Y") {
    PrintLine(printer, result);
    printer.newline();
  }

  screen.newline();
  screen.print("Zero level");
  PrintAt(screen, 40, FormatEngineering(s.zeroLevel, 2));
  screen.newline();
  screen.newline();
  pc.speaker().beep();
  return record;
}

}  // namespace

void CycleManualRange(PosimState& state) {
  // No other job may start inside the exchange.
  core::HoldSoftKeysButKill(state);
  state.manualRange = static_cast<std::int16_t>(state.manualRange % kHighestRange + 1);
  SendCommandAndWait(state, measurement::BridgeCommand::ManualRange(state.manualRange));
}

void SelectAutoRange(PosimState& state) {
  core::HoldSoftKeysButKill(state);
  state.manualRange = 0;
  SendCommandAndWait(state, Command::kAutoRange);
}

void RunBridgeBulkTest(PosimState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  screen.clearWindow();
  // Nothing starts inside the questions, F11 included; Kill once the tests measure.
  core::HoldSoftKeysForRecovery(state);
  const BulkTestQuestions q = AskBulkTestQuestions(state);
  const std::string name = BulkTestFileName(pc.clock().dateText(), pc.clock().timeText(), q.serial);
  std::vector<std::string> report;
  // Created (or emptied) as the tests begin.
  WriteReport(state, name, report);

  for (int t = 1; t <= q.tests; ++t) {
    for (const std::string& line :
         BulkTestHeadLines(q.remark, pc.clock().dateText(), pc.clock().timeText())) {
      report.push_back(line);
      if (q.printAll == "Y") PrintLine(pc.printer(), line);
    }
    // From the second test on the window is the measurement area: the heads stay.
    screen.clearWindow();
    core::HoldSoftKeysButKill(state);
    if (t == 1) ShowBulkTestHeads(screen);
    screen.viewPrint(kAreaTop, kAreaBottom);
    screen.locate(kAreaTop, 1);
    state.bulkTest = RunOneBulkTest(state, q, t, report);
    WriteReport(state, name, report);
    if (q.tests - t > 0) {
      screen.print("Tests to go " + platform::PrintedNumber(q.tests - t));
      core::Pause(pc, 5);
    }
  }

  const int row = screen.row();
  screen.viewPrint(3, 24);
  screen.locate(row, 1);
  screen.newline();
  if (q.print == "Y") {
    pc.printer().formFeed();
    // The results stay on the screen: a printer that did not take them is told below them.
    if (const std::optional<std::string> failure = pc.finishPrinting()) {
      core::PrintLines(pc, {"####  CANNOT PRINT  LPT1  " + *failure, ""});
    }
  }
  screen.print("--> Press any key to exit this routine");
  screen.newline();
  for (int i = 0; i < 3; ++i) pc.speaker().beep();
  core::WaitAnyKey(pc, state.profile.console);
  LoadSettings(state);
  screen.clearWindow();
}

namespace {

// Everything CALQMB4M.SAV and CALQMB4M.gnb would get is a number.
bool FactoryReportWritable(const PosimState& state, const anisotropy::FactoryRun& run) {
  if (!core::AllFinite(state.table, core::GainColumns::kOne)) return false;
  for (int k = 1; k <= core::kFieldSteps; ++k) {
    if (!std::isfinite(run.ratios[k]) || !std::isfinite(state.approximateField[k])) return false;
  }
  return true;
}

void RunFactoryFieldCalibration(PosimState& state) {
  anisotropy::FactoryCalibrationSteps steps;
  steps.standard = state.standard;
  steps.measureBulk = [&state] { return MeasureBulkUntilValid(state).bulk.value; };
  steps.autoRange = [&state] { SendCommandAndWait(state, Command::kAutoRange); };
  steps.writable = [&state](const anisotropy::FactoryRun& run) {
    return FactoryReportWritable(state, run);
  };
  steps.write = [&state](const anisotropy::FactoryRun& run) {
    WriteCalibrationTable(state, "FACTORY CALIBRATION", &run.ratios);
  };
  steps.load = [&state] { LoadSettings(state); };
  anisotropy::RunFactoryFieldCalibration(state, steps);
}

}  // namespace

void StartFactoryCalibration(PosimState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  core::HoldSoftKeysButKill(state);
  screen.clearWindow();
  core::ShowWarning(state, "This is FACTORY CALIBRATION ROUTINE !");
  core::PrintLines(
      pc, {"", "Are you sure to continue [Y/N] ?", "", "--> Press <ESC> key to abort calibration"});
  const bool yes = core::AskYesNo(pc, state.profile.console) == "Y";
  screen.clearWindow();
  if (!yes) return;
  anisotropy::ShowInsertionPrompt(state, kFactoryPrompt);
  RunFactoryFieldCalibration(state);
}

}  // namespace posim
