// The frame painter against the whole-frame renderer: after every step of a sequence of screens
// and blink phases its frame must equal RenderMonitor of that screen and phase, and it must
// have redrawn exactly the cells whose look changed.

#include "platform/display/frame_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/display/tests/sample_screens.h"
#include "platform/display/tests/test_fonts.h"

namespace platform {
namespace {

Font NumberedFont() {
  return Font::FromBytes(testing::Psf1Font(testing::Cp437Entries()), "numbered");
}

// Holds the screen as it stands at the call, so later changes to the screen leave earlier steps
// alone. The pixels stay empty because text mode draws none.
MonitorImage Text(const Screen& screen) {
  return MonitorImage{ScreenMode::kText, screen.image(), {}};
}

MonitorImage Graphics(const Screen& screen, std::uint8_t colour = 8) {
  return MonitorImage{ScreenMode::kGraphics, screen.image(),
                      std::vector<std::uint8_t>(kGraphicsWidth * kGraphicsHeight, colour)};
}

// The first flag shows the blinking characters, the second the cursor.
constexpr BlinkPhase kOn{true, true};
constexpr BlinkPhase kCharactersOff{false, true};
constexpr BlinkPhase kCursorOff{true, false};

// Both ends of a run count: columns 39 to 48 are 10 cells.
int Cells(const std::vector<CellRun>& runs) {
  int n = 0;
  for (const CellRun& r : runs) n += r.lastColumn - r.firstColumn + 1;
  return n;
}

TEST(FramePainter, RedrawsOnlyWhatChangedAndAlwaysEqualsTheWholeRendering) {
  const Font font = NumberedFont();
  FramePainter painter(font);
  Screen s;
  testing::DrawMainScreen(s);  // "-2.345E-05" blinks at row 12, columns 39-48
  const std::vector<CellRun> blinkingValue = {{12, 39, 48}};

  struct Step {
    std::string what;
    MonitorImage image;
    BlinkPhase phase;
    std::vector<CellRun> redrawn;  // empty with `all`: every cell
    bool all = false;
  };
  // One painter goes through all the steps, so each expectation is relative to the step before it,
  // and inserting or moving a step changes what the next one must redraw.
  std::vector<Step> steps;
  steps.push_back({"the first picture", Text(s), kOn, {}, true});
  steps.push_back({"nothing changed", Text(s), kOn, {}});
  steps.push_back({"blinking characters off", Text(s), kCharactersOff, blinkingValue});
  steps.push_back({"and on again", Text(s), kOn, blinkingValue});
  steps.push_back({"the cursor phase, no cursor shown", Text(s), kCursorOff, {}});
  s.color(7, 0);
  s.locate(12, 39);
  s.print("-2.3");  // steady now: those cells no longer blink
  // The new text covers columns 39-42 with the same characters, now steady, so they look as they
  // did in the last picture and are not redrawn. Only 43-48 still blink and vanish in this phase.
  steps.push_back({"a value overwritten", Text(s), kCharactersOff, {{12, 43, 48}}});
  steps.push_back({"its rest on again", Text(s), kOn, {{12, 43, 48}}});
  s.locate(20, 5);
  s.setCursorVisible(true);
  steps.push_back({"the cursor shown", Text(s), kOn, {{20, 5, 5}}});
  steps.push_back({"the cursor off", Text(s), kCursorOff, {{20, 5, 5}}});
  steps.push_back({"the cursor on", Text(s), kOn, {{20, 5, 5}}});
  s.locate(20, 6);
  // The old cell must lose the cursor and the new one gain it; being neighbours, they form one
  // run.
  steps.push_back({"the cursor moved", Text(s), kOn, {{20, 5, 6}}});
  s.setPalette(7, 14);
  steps.push_back({"a palette change", Text(s), kOn, {}, true});
  MonitorImage graphics = Graphics(s);
  MonitorImage changedPicture = graphics;
  // Pixel (17, 17): row 2 covers y 14-27 and column 3 covers x 16-23.
  changedPicture.pixels[(14 + 3) * kGraphicsWidth + 17] = 12;  // inside cell (2, 3)
  steps.push_back({"graphics mode", graphics, kOn, {}, true});
  steps.push_back({"blinking means nothing there", graphics, kCharactersOff, {}});
  steps.push_back({"a pixel of the picture", changedPicture, kCharactersOff, {{2, 3, 3}}});
  // The phase also turns the blinking characters on again, but in graphics mode only the cursor's
  // cell changes.
  steps.push_back({"the cursor over the picture", changedPicture, kCursorOff, {{20, 6, 6}}});
  steps.push_back({"back to text mode", Text(s), kOn, {}, true});

  for (const Step& step : steps) {
    const std::vector<CellRun> runs = painter.paint(step.image, step.phase);
    if (step.all) {
      EXPECT_EQ(Cells(runs), kScreenRows * kScreenColumns) << step.what;
    } else {
      EXPECT_EQ(runs, step.redrawn) << step.what;
    }
    EXPECT_TRUE(painter.frame() == RenderMonitor(step.image, font, step.phase)) << step.what;
  }
  // The picture is the same as in the last step, so without forgetting nothing would be redrawn.
  painter.forget();
  EXPECT_EQ(Cells(painter.paint(Text(s), kOn)), kScreenRows * kScreenColumns);
}

}  // namespace
}  // namespace platform
