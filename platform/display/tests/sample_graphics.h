#pragma once
// The run screen of a temperature run as the display tests draw it: the graph area framed under
// the two text rows, a title and temperature labels in the label window, ticks drawn by strokes
// in the curve window, a heating curve (rising, solid, light red) and a cooling curve (falling,
// dashed, light cyan) that leave the graph at its left and top edges, a dashed polyline along the
// bottom whose pattern runs across its joins, and the soft-key row. The fonts are those of the
// fixture font file, which the caller puts into the Pc's directory as "tmsre.fon".

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc.h"

namespace platform::testing {

// The curve window of a first point of 1.234E-04 SI.
inline constexpr double kSampleLeft = -80, kSampleRight = 870;
inline constexpr double kSampleBottom = -200, kSampleTop = 335.1;
// The dashed polyline along the bottom of the graph: its corners, all at the height -150.
inline const std::vector<double> kSampleDashCorners = {500, 547, 601, 660};
inline constexpr double kSampleDashHeight = -150;

inline void DrawSampleRunScreen(Pc& pc) {
  Screen& s = pc.screen();
  Graphics& g = pc.graphics();
  Fonts& f = pc.fonts();
  g.setMode(ScreenMode::kGraphics);
  g.setViewport(2, 35, 638, 330, 8, 15);
  s.viewPrint(1, 2);
  s.color(15);
  for (int key = 1; key <= 10; ++key) s.setKeyLabel(key, "");
  s.setKeyLabel(1, "Menu  ");
  s.setKeyLabel(5, " STOP ");
  s.showKeyLine(true);
  s.color(7);

  f.registerFonts("tmsre.fon");
  f.loadFonts("n1/n2");

  // Title and temperature labels in the label window.
  g.setWindow(kSampleLeft, -200, kSampleRight, -80);
  f.selectFont(2);
  f.setTextDirection(0);
  f.setTextColour(15);
  f.drawText(100, -95, "SAMPLE01.CUR");
  f.selectFont(1);
  for (int t = 0; t <= 800; t += 100) {
    char label[16];
    std::snprintf(label, sizeof label, " %d", t);
    f.drawText(t - 12, -193, label);
  }
  f.drawText(-25, -82, "[ E-06 SI ]");

  // Ticks in the curve window, in the colour the text left (7).
  g.setWindow(kSampleLeft, kSampleBottom, kSampleRight, kSampleTop);
  for (int t = 0; t <= 800; t += 100) {
    g.point(t, kSampleBottom);
    g.stroke("u3");
    g.point(t, kSampleTop);
    g.stroke("d3");
  }
  for (int j = 1; j <= 10; ++j) {
    g.point(kSampleLeft, kSampleBottom + j * 50);
    g.stroke("r2");
  }
  // Two of the susceptibility labels, which sit in the curve window.
  f.drawText(kSampleLeft + 15, 300, " 300");
  f.drawText(kSampleLeft + 15, -150, "-150");

  // Heating from beyond the left edge up past the top, then cooling back down.
  const std::vector<std::pair<double, double>> heating = {
      {-120, -180}, {40, -120}, {180, -20}, {320, 90}, {470, 200}, {600, 310}, {700, 360}};
  const std::vector<std::pair<double, double>> cooling = {{700, 360}, {640, 280}, {520, 150},
                                                          {380, 40},  {230, -60}, {90, -130}};
  for (std::size_t i = 1; i < heating.size(); ++i) {
    g.point(heating[i - 1].first, heating[i - 1].second, 12);
    g.line(heating[i - 1].first, heating[i - 1].second, heating[i].first, heating[i].second, 12);
  }
  for (std::size_t i = 1; i < cooling.size(); ++i) {
    g.point(cooling[i - 1].first, cooling[i - 1].second, 11);
    g.line(cooling[i - 1].first, cooling[i - 1].second, cooling[i].first, cooling[i].second, 11,
           0x3333);
  }
  for (std::size_t i = 1; i < kSampleDashCorners.size(); ++i) {
    g.line(kSampleDashCorners[i - 1], kSampleDashHeight, kSampleDashCorners[i], kSampleDashHeight,
           11, 0x3333);
  }

  // The text rows above the graph; the window of rows 1 and 2 scrolls on its own.
  s.locate(1, 1);
  s.print("Zeroing in progress ...");
  s.newline();
  s.print("005: susc:  121.9E-06");
  s.newline();  // row 1 scrolls away
  s.print("006: susc:  123.4E-06");
  s.locate(2, 25);
  s.print("300 A/m");
  s.locate(2, 35);
  s.print(" 512.3 C");
  s.color(12);
  s.locate(2, 61);
  s.print("Tmax: 700  ");
  s.color(11);
  s.locate(2, 72);
  s.print("Tmin:  40");
  s.color(7);
}

}  // namespace platform::testing
