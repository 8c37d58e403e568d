/*
 * Composes the result page of one specimen as lines of text and then stores, shows and outputs it.
 * ComposeResultPage joins the header, the ready statistics lines and the end section, and the end
 * section also yields the tensor for the data record. OutputResultPage moves the page and that
 * tensor into the chain, from which the page file and the printout are then written, so the chain
 * must be filled before either runs. The composing functions build on PageWriter and touch no
 * device; the later ones use the screen, keys, files and printer. AskResultOutput ends by leaving
 * for the main screen, so nothing after it runs.
 */
#include "anisotropy/result_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "anisotropy/anisotropy_program.h"
#include "anisotropy/data_files.h"
#include "anisotropy/specimen_entry.h"
#include "core/console.h"
#include "core/program_ends.h"
#include "core/settings_map.h"
#include "core/viewer.h"
#include "measurement_library/tzmat1/engineering.h"
#include "measurement_library/tzmat1/geometry.h"
#include "measurement_library/tzorf/factors.h"
#include "measurement_library/tzorf/orientation_dialog.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/runtime_error.h"

namespace anisotropy {

using measurement::Matrix;
using measurement::Vector;
using platform::Events;
using platform::FormatUsing;
using platform::TrapState;

// --- PageWriter ---

PageWriter& PageWriter::text(std::string_view text) {
  current_ += text;
  return *this;
}

PageWriter& PageWriter::at(int column, std::string_view text) {
  // Columns count from 1, so column 10 means nine characters stand before the text; a column of 0
  // or less is taken as 1.
  const auto wanted = static_cast<std::size_t>(std::max(column, 1) - 1);
  // Nine characters before column 10 fit exactly and the text follows without a gap; a tenth
  // character starts a new line. After this test the line is never longer than wanted, so the
  // resize can only add blanks and never cuts text off.
  if (current_.size() > wanted) end();
  current_.resize(wanted, ' ');
  current_ += text;
  return *this;
}

PageWriter& PageWriter::end() {
  // A moved-from string has no guaranteed content, so it must be cleared before the next line is
  // begun.
  lines_.push_back(std::move(current_));
  current_.clear();
  return *this;
}

PageWriter& PageWriter::empty(int count) {
  // Right after end() this gives count blank lines. With a line still open, the first round only
  // closes that line and one blank line fewer appears.
  for (int i = 0; i < count; ++i) end();
  return *this;
}

PageWriter& PageWriter::lines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) text(line).end();
  return *this;
}

std::vector<std::string> PageWriter::take() {
  // Text left without end() is still delivered, while an open line with no characters adds
  // nothing. The lines are moved out, not copied.
  if (!current_.empty()) end();
  return std::move(lines_);
}

// --- The header ---

namespace {

std::string Bare(float value) {
  std::string text = platform::NumberString(value);
  // The leading blank is taken off so that the two angles stand tight against the slash; a minus
  // sign would stay.
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

std::string Codes(const TectonicSystem& s) {
  return std::string{s.firstCode, s.secondCode};
}

}  // namespace

std::string FormatAnglePair(float first, float second) {
  std::string pair = Bare(first) + "/" + Bare(second);
  // The length test also keeps the unsigned subtraction from wrapping. For "0/0" the result is (7
  // - 3) / 2 = 2 blanks in front; blanks behind are not added, since the next column position
  // fills the gap.
  if (pair.size() < 7) pair.insert(0, (7 - pair.size()) / 2, ' ');
  return pair;
}

std::vector<std::string> ResultPageHeaderLines(const ResultPageHeader& h) {
  const std::array<float, 6>& p = h.parameters;
  const SpecimenOrientation& o = h.orientation;
  const TectonicSystem& s1 = o.systems[0];
  const TectonicSystem& s2 = o.systems[1];
  PageWriter page;
  // The page has its 13 header lines only while each text fits before the next column. A name of
  // 17 characters just reaches column 18; one of 18 pushes the title onto a second line.
  page.at(1, h.specimenName)
      .at(18, "ANISOTROPY OF SUSCEPTIBILITY")
      .at(50, "Program " + std::string(h.programName) + " ver." + std::string(h.version))
      .end();
  page.text(std::string(h.specimenName.size(), '*')).end();
  page.empty();
  page.text("Azi" + FormatUsing("######", o.printedAzimuth))
      .at(16, "O.P. :" + FormatUsing("####", p[0], p[1], p[2], p[3]))
      .at(55, "Nom. vol.")
      .at(65, FormatUsing("##.##", p[5]))
      .end();
  page.empty();
  // Only an exact 1 in the fifth parameter prints YES. The blank in " NO" gives both answers the
  // same width, so the holder value keeps its column.
  page.text("Dip" + FormatUsing("######", o.printedDip))
      .at(16, std::string("Demag. fac. : ") + (p[4] == 1 ? "YES" : " NO") + "   Holder " +
                  measurement::FormatEngineering(h.holder, 3))
      .at(55, "Act. vol.")
      .at(65, FormatUsing("##.##", h.actualVolume))
      .end();
  page.empty(2);
  page.at(1, "T1").at(13, "F1").at(25, "L1").at(43, "T2").at(55, "F2").at(67, "L2").end();
  page.empty();
  // The first angle of each pair is printed unreduced, while the rotation in ResultPageEndLines
  // uses angles[0]. Both systems are printed here without asking whether they are present, unlike
  // the direction sections, which skip an absent one.
  page.at(1, Codes(s1))
      .at(10, FormatAnglePair(s1.unreducedFirstAngle, s1.angles[1]))
      .at(22, FormatAnglePair(s1.angles[2], s1.angles[3]))
      .at(43, Codes(s2))
      .at(52, FormatAnglePair(s2.unreducedFirstAngle, s2.angles[1]))
      .at(64, FormatAnglePair(s2.angles[2], s2.angles[3]))
      .end();
  page.empty(2);
  return page.take();
}

// --- The statistics block ---

namespace {

// A statistic in engineering notation, or the text of its kind in its place.
std::string EngineeringText(const CheckedValue& value, std::int16_t digits) {
  if (value.isNumber()) return measurement::FormatEngineering(value.number, digits);
  return " " + std::string(KindText(value.kind));
}

CheckedValue Percent(const CheckedValue& value) {
  // Only a number is scaled, 0.012 becoming 1.2; any other kind passes through so that its text
  // can still be printed.
  return value.isNumber() ? CheckedValue::Of(value.number * 100) : value;
}

std::string Three(const std::array<CheckedValue, 3>& values, std::string_view mask) {
  return PageText(values[0], mask) + PageText(values[1], mask) + PageText(values[2], mask);
}

}  // namespace

std::vector<std::string> StatisticsBlockLines(const StatisticsBlock& b,
                                              const SpecimenChainProfile& layout) {
  constexpr std::string_view kTestMask = "#########.#";
  const int standard = layout.standardErrorColumn;
  const std::array<std::string_view, 3>& heads = layout.confidenceAngleHeads;
  PageWriter page;
  // The place and mask of the standard error come from the program's layout, while the tests keep
  // fixed columns. A layout that runs past column 49 here would break the heading into two lines.
  page.at(3, "Field").at(16, " Mean  ").at(standard, "Standard").at(49, "Tests for anisotropy");
  page.end();
  page.empty();
  page.at(3, "[A/m]").at(16, " susc.").at(standard, "err. [%]").at(48, "F").at(57, "F12");
  page.at(68, "F23").end();
  page.empty();
  // The fraction of the field is dropped before the mask is applied, so 299.6 prints as 299 and
  // not as 300.
  page.text(FormatUsing("   ###", std::floor(b.currentField)))
      .at(14, EngineeringText(b.normed.meanSusceptibility, 4) +
                  PageText(Percent(b.normed.standardError), layout.standardErrorMask))
      .at(38, Three(b.tests, kTestMask))
      .end();
  page.empty(2);
  page.at(11, "Normed principal").at(48, "95% confidence angles").end();
  page.empty();
  page.at(11, "susceptibilities").at(46, heads[0]).at(57, heads[1]).at(68, heads[2]).end();
  page.empty();
  const std::array<CheckedValue, 3>& k = b.normed.values;
  const std::array<CheckedValue, 3>& e = b.normed.errors;
  page.text(PageText(k[0], "####.####") + PageText(k[1], "#######.####") +
            PageText(k[2], "#######.####"));
  // Without a first row the right half of the line stays blank. Rows beyond the second are not
  // printed.
  if (b.angleRows.size() > 0) page.at(38, Three(b.angleRows[0], kTestMask));
  page.end();
  page.empty();
  // The sign and the 7-character mask together take 9 characters, the width of the first mask
  // above, so each error stands under its principal value.
  page.text("+-" + PageText(e[0], "##.####") + PageText(e[1], "#######.####") +
            PageText(e[2], "#######.####"));
  if (b.angleRows.size() > 1) page.at(38, Three(b.angleRows[1], kTestMask));
  page.end();
  page.empty();
  return page.take();
}

std::optional<std::array<float, 3>> NormedValuesOf(const NormedPrincipalValues& normed,
                                                   bool usable) {
  std::array<float, 3> k{};
  for (std::size_t i = 0; i < 3; ++i) {
    // One value that is not a number discards all three, so callers get a complete set or nothing
    // and need not test the values singly.
    if (!usable || !normed.values[i].isNumber()) return std::nullopt;
    k[i] = normed.values[i].number;
  }
  return k;
}

std::optional<float> MeanAbsoluteOf(const NormedPrincipalValues& normed, bool usable) {
  const CheckedValue& mean = normed.meanAbsolutePrincipalValue;
  if (!usable || !mean.isNumber()) return std::nullopt;
  return mean.number;
}

// --- The end of the page ---

std::vector<std::string> FactorBlockLines(const measurement::FactorSelection& factors,
                                          const std::optional<std::array<float, 3>>& normed) {
  if (normed) {
    const std::array<float, 3>& k = *normed;
    return measurement::AnisotropyFactorLines(factors, k[0], k[1], k[2]);
  }
  // The names stand as ever; the heading says why no value stands under them.
  std::vector<std::string> lines = measurement::AnisotropyFactorLines(factors, 1, 1, 1);
  lines[0] = std::string(11, ' ') + "Anisotropy factors (principal values " +
             std::string(kUndefinedTensorText) + ")";
  lines[4] = std::string(lines[4].size(), ' ');
  return lines;
}

namespace {

// The directions and the normed tensor of one frame: what PrintDirectionsAndTensor and
// PrintRotatedDirections did with the program-wide matrices, on the values of this page.
class DirectionSections {
 public:
  // Holds a reference to the page, which must outlive this object. The three normed values become
  // a diagonal tensor in the frame of the principal axes; the mode -1 unpacks the vector into a
  // matrix, and 1 in tensorVector packs it again. Without normed values eigenvalues_ stays empty
  // and print() shows directions only.
  DirectionSections(PageWriter& page, Matrix eigenvectors,
                    const std::optional<std::array<float, 3>>& normed)
      : page_(page), eigenvectors_(std::move(eigenvectors)) {
    if (normed) {
      Vector packed = Vector::Of({(*normed)[0], (*normed)[1], (*normed)[2], 0, 0, 0});
      eigenvalues_.emplace(3, 3);
      measurement::ConvertTensorForm(*eigenvalues_, packed, -1);
    }
  }

  // Leaves the line open: print() continues it at column 15, so each label must be followed
  // directly by print() or printRotated().
  void label(const std::string& name) { page_.at(1, name).at(11, "D"); }

  // The tensor of the directions as they stand, and both printed.
  void print() {
    std::optional<Matrix> tensor;
    if (eigenvalues_) {
      tensor.emplace(3, 3);
      // The diagonal tensor is carried into the current frame by the current directions, so it is
      // computed anew from the principal values at each print and not from the tensor printed
      // before.
      measurement::TransformTensor(eigenvectors_, *eigenvalues_, *tensor);
    }
    tensor_ = tensor;
    Vector declinations(3), inclinations(3);
    measurement::DirectionsFromColumns(eigenvectors_, declinations, inclinations);
    page_.at(15, FormatUsing("########", declinations(1), declinations(2), declinations(3)));
    // The diagonal elements stand beside the declinations and the others, in the order 12, 23, 31,
    // beside the inclinations. Without a tensor the word is printed once and the second row ends
    // after the inclinations.
    page_.at(44, tensor
                     ? FormatUsing("####.####", (*tensor)(1, 1), (*tensor)(2, 2), (*tensor)(3, 3))
                     : std::string(kUndefinedTensorText));
    page_.end();
    page_.at(1, "system").at(11, "I");
    page_.at(15, FormatUsing("########", inclinations(1), inclinations(2), inclinations(3)));
    if (tensor) {
      page_.at(44, FormatUsing("####.####", (*tensor)(1, 2), (*tensor)(2, 3), (*tensor)(3, 1)));
    }
    page_.end();
    page_.empty();
  }

  // The directions turned by `rotation`, each column then pointing upwards, and printed.
  void printRotated(const Matrix& rotation) {
    // The product needs its own matrix because eigenvectors_ is still being read. The result then
    // replaces eigenvectors_, so successive calls add up: each rotation starts from the frame
    // printed last.
    Matrix product(3, 3);
    measurement::MultiplyMatrices(rotation, eigenvectors_, product);
    measurement::NormalizeColumnSigns(product, eigenvectors_, -1);
    print();
  }

  const Matrix& eigenvectors() const { return eigenvectors_; }
  // Changes the directions only; tensorVector() still gives the tensor of the last print until the
  // next one.
  void setEigenvectors(const Matrix& m) { eigenvectors_ = m; }

  // The tensor last printed, as k11, k22, k33, k12, k23, k31.
  std::optional<std::array<float, 6>> tensorVector() const {
    if (!tensor_) return std::nullopt;
    // Works on a copy because the conversion serves both directions through the same arguments and
    // this method must leave tensor_ unchanged.
    Matrix m = *tensor_;
    Vector v(6);
    measurement::ConvertTensorForm(m, v, 1);
    return std::array<float, 6>{v(1), v(2), v(3), v(4), v(5), v(6)};
  }

 private:
  PageWriter& page_;
  Matrix eigenvectors_;
  std::optional<Matrix> eigenvalues_;
  std::optional<Matrix> tensor_;
};

}  // namespace

ResultPageEnd ResultPageEndLines(const ResultPageEndInputs& in) {
  PageWriter page;
  page.lines(FactorBlockLines(in.factors, in.normedValues));
  page.empty(2);
  page.at(19, "Principal directions").at(52, "Normed tensor").end();
  page.empty();

  DirectionSections sections(page, in.eigenvectors, in.normedValues);
  sections.label("Specimen");
  sections.print();

  // A copy is needed because the geographic rotation changes azimuth and dip, and the inputs are
  // constant.
  SpecimenOrientation orientation = in.orientation;
  if (orientation.oriented) {
    sections.label("Geograph");
    Matrix rotation(3, 3);
    // The working pair is corrected in place; the printed pair stays as identified.
    measurement::GeographicRotationMatrix(in.parameters, orientation.azimuth, orientation.dip,
                                          rotation);
    sections.printRotated(rotation);
  }

  ResultPageEnd result;
  // Both must be taken before the loop, which overwrites the directions and the tensor with those
  // of the tectonic frames. For a specimen that is not oriented they are still those of the
  // specimen system.
  const Matrix geographic = sections.eigenvectors();
  result.tensorVector = sections.tensorVector();

  for (int t = 1; t <= 2; ++t) {
    const TectonicSystem& s = orientation.systems[static_cast<std::size_t>(t - 1)];
    if (!s.present()) continue;
    // The first system leaves the directions in its Tecto frame, so the second must start again
    // from the saved ones. For the first system they are already in place.
    if (t == 2) sections.setEigenvectors(geographic);
    const std::string number = platform::PrintedNumber(static_cast<std::int32_t>(t));
    sections.label("Paleo" + number);
    Matrix paleo(3, 3);
    measurement::TectonicRotationMatrix(s.angles[0], s.angles[1], s.angles[2], s.angles[3], paleo);
    sections.printRotated(paleo);

    sections.label("Tecto" + number);
    // Turns the Paleo directions just printed about the vertical axis, so it must follow them. The
    // horizontal vector (cos a, sin a, 0) becomes (0, 1, 0); at 90 degrees the matrix is
    // practically the identity. The third row leaves the vertical component as it is.
    const float a = s.angles[2] / core::kDegreesPerRadian;
    const float sine = std::sin(a);
    const float cosine = std::cos(a);
    sections.printRotated(Matrix::FromRows({{sine, -cosine, 0}, {cosine, sine, 0}, {0, 0, 1}}));
  }

  page.empty();
  page.text(in.date).end();
  result.lines = page.take();
  return result;
}

ResultPageEnd ComposeResultPage(const ResultPageInputs& in) {
  ResultPageEndInputs end;
  end.factors = in.factors;
  end.normedValues = in.normedValues;
  end.eigenvectors = in.eigenvectors;
  end.orientation = in.header.orientation;
  // The vector counts from 1 and the array from 0, hence the shifted index.
  for (int i = 1; i <= 6; ++i)
    end.parameters(i) = in.header.parameters[static_cast<std::size_t>(i - 1)];
  end.date = in.date;

  ResultPageEnd page = ResultPageEndLines(end);
  PageWriter lines;
  lines.lines(ResultPageHeaderLines(in.header));
  lines.lines(in.statistics);
  lines.lines(page.lines);
  // Only the lines are replaced by the whole page; the tensor found with the end section stays in
  // the result.
  page.lines = lines.take();
  return page;
}

// --- The chain's page and its output ---

void BeginResultPage(SpecimenChainContext& context) {
  platform::Events& events = context.core.pc.events();
  // The handler outlives this call (the main screen binds F9 anew), so it holds the program's
  // routine itself, not the context.
  events.bind(Events::FunctionKey(9), context.killMeasurement);
  events.setState(Events::FunctionKey(9), TrapState::kOn);
  // Fills context.orientation, which MakeResultPageHeader copies, so this has to come before the
  // header is made.
  measurement::EditOrientationParameters(context.core.lib, context.orientation,
                                         measurement::kOrientationLoadMode);
}

ResultPageHeader EnterSpecimenAndBeginPage(SpecimenChainContext& context, float holder,
                                           float actualVolume) {
  // The order is fixed: the entry gives the chain its name and orientation, the next call reloads
  // the parameters, and the header copies both.
  RunSpecimenEntry(context);
  BeginResultPage(context);
  return MakeResultPageHeader(context, holder, actualVolume);
}

ResultPageHeader MakeResultPageHeader(const SpecimenChainContext& context, float holder,
                                      float actualVolume) {
  ResultPageHeader h;
  h.specimenName = context.chain.specimenName;
  // Name and version are kept as views, so the profile's text must outlive the header.
  h.programName = context.core.profile.name;
  h.version = context.core.profile.version;
  h.orientation = context.chain.orientation;
  for (int i = 1; i <= 6; ++i)
    h.parameters[static_cast<std::size_t>(i - 1)] = context.orientation(i);
  h.holder = holder;
  h.actualVolume = actualVolume;
  return h;
}

void WriteResultPageFile(SpecimenChainContext& context) {
  AnisotropyProgram& core = context.core;
  platform::Files& files = core.pc.files();
  const std::string_view name = core.anisotropyProfile.specimenChain.pageFile;
  try {
    files.close(kPageChannel);
    // Replaced whole: a write that fails leaves the last page, as the report says.
    files.replaceWhole(kPageChannel, name, [&] {
      for (const std::string& line : context.chain.page) files.writeLine(kPageChannel, line);
    });
  } catch (const platform::FileError& e) {
    // The channel is freed before the error is reported, because the report does not come back
    // here to do it.
    files.close(kPageChannel);
    core::ReportWriteError(core, name, e);
  }
}

namespace {

void HelpKeyOff(platform::Pc& pc) {
  pc.events().setState(Events::FunctionKey(7), TrapState::kOff);
  pc.screen().setKeyLabel(7, " ");
}

bool IsKey(const platform::KeyEvent& key, char letter) {
  // The letter must be passed as a capital, since only the pressed key is raised: n and N both
  // match 'N'.
  return !key.extended() && std::toupper(key.ascii) == letter;
}

}  // namespace

void AskResultOutput(SpecimenChainContext& context) {
  AnisotropyProgram& core = context.core;
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  const SpecimenChainProfile& profile = core.anisotropyProfile.specimenChain;

  // The profile decides whether the Help key still works in the viewer; this test and its opposite
  // below switch it off once, before or after.
  if (!profile.viewerBeforeHelpOff) HelpKeyOff(pc);
  core::Viewer viewer;
  viewer.fileName = std::string(profile.pageFile);
  viewer.savedCursor = {3, 1};
  try {
    core::ViewTextFile(pc, viewer, core.profile.viewer);
  } catch (const platform::FileError&) {
    // The page was written a moment ago; one gone again is not shown, the outputs still follow.
  }
  if (profile.viewerBeforeHelpOff) HelpKeyOff(pc);

  screen.clearWindow();
  // Whether there is a record is settled before the question. Without one the question is not
  // asked and toFile stays false, so the record is not read below when it is empty.
  const std::optional<RanSpecimenRecord> record = ResultRecord(context);
  screen.locate(11, 10);
  bool toFile = false;
  if (record) {
    screen.print("Output to file    [Y/N] ?    default = YES   ");
    // Any key but N counts as yes here, while the printer question takes any key but Y as no; so a
    // plain Enter gives the default shown in each.
    toFile = !IsKey(core::WaitAnyKey(pc, core.profile.console), 'N');
    screen.print(toFile ? "Y" : "N");
    screen.newline();
  } else {
    screen.print(kNoRecordText);
    screen.newline();
  }
  screen.locate(14, 10);
  screen.print("Output to printer [Y/N] ?    default = NO    ");
  const bool toPrinter = IsKey(core::WaitAnyKey(pc, core.profile.console), 'Y');
  screen.print(toPrinter ? "Y" : "N");
  screen.newline();

  // Both answers are in before any output starts, and the data files are written before the
  // printing.
  if (toFile) WriteResultToDataFiles(context, *record);
  if (toPrinter) PrintResultPage(context);
  platform::Abandon(core.profile.mainScreen);
}

void OutputResultPage(SpecimenChainContext& context, ResultPageEnd page,
                      std::optional<float> meanAbsolutePrincipalValue) {
  SpecimenChain& chain = context.chain;
  // The chain must hold the page before the next calls, which read it from there and take no page
  // of their own.
  chain.page = std::move(page.lines);
  chain.normedTensor = page.tensorVector;
  chain.meanAbsolutePrincipalValue = meanAbsolutePrincipalValue;
  WriteResultPageFile(context);
  AskResultOutput(context);
}

void PrintResultPage(SpecimenChainContext& context) {
  platform::Pc& pc = context.core.pc;
  if (context.core.anisotropyProfile.specimenChain.hideKeyLineWhilePrinting) {
    pc.events().setSoftKeys(TrapState::kOff);
    pc.screen().showKeyLine(false);
  } else {
    core::ClearSoftKeys(pc);
  }
  platform::Printer& printer = pc.printer();
  // Prints the page held in the chain and not the page file, so the printout does not depend on
  // that file still being there.
  for (const std::string& line : context.chain.page) {
    printer.print("   " + line);
    printer.newline();
  }
  printer.formFeed();
  printer.newline();
  core::FinishPrinting(context.core);
}

}  // namespace anisotropy
