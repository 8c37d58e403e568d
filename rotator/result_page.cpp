#include "rotator/result_page.h"

#include <cmath>

#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"

namespace rotator {

namespace {

// A statistic in engineering notation, or the text of its kind in its place.
std::string EngineeringText(const CheckedValue& value, std::int16_t digits) {
  if (value.isNumber()) return measurement::FormatEngineering(value.number, digits);
  return " " + std::string(KindText(value.kind));
}

CheckedValue Percent(const CheckedValue& value) {
  return value.isNumber() ? CheckedValue::Of(value.number * 100) : value;
}

std::string Three(const CheckedValue& a, const CheckedValue& b, const CheckedValue& c,
                  std::string_view mask) {
  return PageText(a, mask) + PageText(b, mask) + PageText(c, mask);
}

}  // namespace

std::vector<std::string> RomisStatisticsLines(const RotatorTensorResult& r, float currentField) {
  const NormedPrincipalValues& n = r.normed;
  const RotatorTensorResult::AnisotropyTests& tests = r.anisotropyTests;
  constexpr std::string_view kTestMask = "#########.#";
  core::PageWriter page;
  page.at(3, "Field").at(16, " Mean  ").at(27, "Standard").at(49, "Tests for anisotropy").end();
  page.empty();
  page.at(3, "[A/m]").at(16, " susc.").at(27, "err. [%]").at(48, "F").at(57, "F12").at(68, "F23");
  page.end();
  page.empty();
  page.text(platform::FormatUsing("   ###", std::floor(currentField)))
      .at(14, EngineeringText(n.meanSusceptibility, 4) +
                  PageText(Percent(n.standardError), "######.###"))
      .at(38, Three(tests.f, tests.f12, tests.f23, kTestMask))
      .end();
  page.empty(2);
  page.at(11, "Normed principal").at(48, "95% confidence angles").end();
  page.empty();
  page.at(11, "susceptibilities").at(46, "Ax1").at(57, "Ax2").at(68, "Ax3").end();
  page.empty();
  page.text(PageText(n.values[0], "####.####") + PageText(n.values[1], "#######.####") +
            PageText(n.values[2], "#######.####"))
      .at(38, Three(r.confidenceAngle(1, 1), r.confidenceAngle(1, 2), r.confidenceAngle(1, 3),
                    kTestMask))
      .end();
  page.empty();
  page.text("+-" + PageText(n.errors[0], "##.####") + PageText(n.errors[1], "#######.####") +
            PageText(n.errors[2], "#######.####"))
      .at(38, Three(r.confidenceAngle(2, 1), r.confidenceAngle(2, 2), r.confidenceAngle(2, 3),
                    kTestMask))
      .end();
  page.empty();
  return page.take();
}

std::optional<std::array<float, 3>> NormedPrincipalValuesOf(const RotatorTensorResult& r) {
  std::array<float, 3> k{};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!r.usable || !r.normed.values[i].isNumber()) return std::nullopt;
    k[i] = r.normed.values[i].number;
  }
  return k;
}

core::ResultPageEnd ComposeRomisResultPage(const RomisPageInputs& in) {
  core::ResultPageEndInputs end;
  end.factors = in.factors;
  end.normedValues = NormedPrincipalValuesOf(in.result);
  end.eigenvectors = in.result.eigenvectorMatrix;
  end.orientation = in.header.orientation;
  for (int i = 1; i <= 6; ++i)
    end.parameters(i) = in.header.parameters[static_cast<std::size_t>(i - 1)];
  end.date = in.date;

  core::ResultPageEnd page = core::ResultPageEndLines(end);
  core::PageWriter lines;
  lines.lines(core::ResultPageHeaderLines(in.header));
  lines.lines(RomisStatisticsLines(in.result, in.currentField));
  lines.lines(page.lines);
  page.lines = lines.take();
  return page;
}

}  // namespace rotator
