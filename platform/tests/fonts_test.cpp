#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "platform/tests/fon_fixture.h"
#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels Lit(const Graphics& g, int colour) {
  Pixels lit;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      if (g.pixel(x, y) == colour) lit.insert({x, y});
    }
  }
  return lit;
}

// Where the fixture says `text` lights its pixels with its top-left corner at (x, y), as far as
// they lie inside `clip`.
Pixels Expected(const testing::FixtureFontSpec& f, const std::string& text, int x, int y,
                PixelRect clip = {}) {
  Pixels lit;
  for (char c : text) {
    const int w = testing::FixtureWidth(f, c);
    for (int gy = 0; gy < f.height; ++gy) {
      for (int gx = 0; gx < w; ++gx) {
        if (testing::FixtureInk(f, c, gx, gy) && clip.contains(x + gx, y + gy)) {
          lit.insert({x + gx, y + gy});
        }
      }
    }
    x += w;
  }
  return lit;
}

bool StandInsInstalled() {
  for (const StandInFace& f : DefaultStandInFaces()) {
    if (!std::filesystem::exists(f.path)) return false;
  }
  return true;
}

struct FontsTest : ::testing::Test {
  void writeFixture(const std::string& name) {
    testing::WriteBytes(v.dir.file(name), testing::FixtureFonFile());
  }
  testing::VirtualPc v;
  Fonts& fonts = v.pc.fonts();
  Graphics& g = v.pc.graphics();
};

TEST_F(FontsTest, RegistersTheFontsOfAFileFoundCaseBlindAndOnlyOnce) {
  writeFixture("TMSRE.FON");
  EXPECT_EQ(fonts.registerFonts("tmsre.fon"), 2);
  EXPECT_EQ(fonts.registeredCount(), 2);
  EXPECT_EQ(fonts.registered(1).face, "Fixture Small");
  EXPECT_EQ(fonts.registered(2).face, "Fixture Large");
  // The start-up steps may run a second time: nothing new, the same answer.
  EXPECT_EQ(fonts.registerFonts("tmsre.fon"), 2);
  EXPECT_EQ(fonts.registerFonts("TMSRE.FON"), 2);
  EXPECT_EQ(fonts.registeredCount(), 2);
}

TEST_F(FontsTest, LoadsRegisteredFontsIntoSlotsByTheLoadString) {
  writeFixture("tmsre.fon");
  ASSERT_EQ(fonts.registerFonts("tmsre.fon"), 2);
  struct Case {
    const char* request;
    int loaded;
    std::vector<int> selectable;  // the slots 1 to 4 that hold a font
  };
  const Case cases[] = {
      {"n1/n2", 2, {1, 2}},       {"n2", 1, {1}},  {"N2/n1", 2, {1, 2}},
      {"n1/n2/n3/n4", 2, {1, 2}},  // fonts 3 and 4 are not registered
      {"n2/x/n1", 2, {1, 3}},     {"n0/n", 0, {}}, {"", 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fonts.loadFonts(c.request), c.loaded) << c.request;
    std::vector<int> selectable;
    for (int slot = 1; slot <= 4; ++slot) {
      if (fonts.selectFont(slot)) selectable.push_back(slot);
    }
    EXPECT_EQ(selectable, c.selectable) << c.request;
  }
  fonts.loadFonts("N2/n1");
  ASSERT_TRUE(fonts.selectFont(2));
  EXPECT_FALSE(fonts.selectFont(5));  // the selection stays on slot 2: font 1, the small one
  g.setMode(ScreenMode::kGraphics);
  EXPECT_EQ(fonts.drawText(0, 0, "10"), 8);
}

TEST_F(FontsTest, DrawsTextTopLeftAtTheWorldPointInItsColourClippedToTheViewport) {
  writeFixture("tmsre.fon");
  ASSERT_EQ(fonts.registerFonts("tmsre.fon"), 2);
  ASSERT_EQ(fonts.loadFonts("n1/n2/n3/n4"), 2);
  g.setMode(ScreenMode::kGraphics);
  g.setViewport(100, 100, 300, 200, 8);
  g.setWindow(0, 0, 200, 100);  // one unit per pixel, y up: (0, 100) is pixel (100, 100)
  ASSERT_TRUE(fonts.selectFont(1));
  fonts.setTextColour(14);
  EXPECT_TRUE(fonts.setTextDirection(0));
  EXPECT_FALSE(fonts.setTextDirection(1));
  EXPECT_EQ(fonts.drawText(10, 80, "-150"), 16);
  EXPECT_EQ(Lit(g, 14), Expected(testing::kFixtureSmall, "-150", 110, 120));

  // At the right edge only what lies inside the viewport is drawn.
  fonts.setTextColour(15);
  ASSERT_TRUE(fonts.selectFont(2));
  const std::string title = "TEMP.CUR";
  EXPECT_EQ(fonts.drawText(180, 50, title),
            testing::FixtureTextWidth(testing::kFixtureLarge, title));
  const Pixels titleLit = Lit(g, 15);
  EXPECT_EQ(titleLit, Expected(testing::kFixtureLarge, title, 280, 150, g.viewport()));
  EXPECT_FALSE(titleLit.empty());
  for (int y = 0; y < kGraphicsHeight; ++y) EXPECT_EQ(g.pixel(301, y), 0) << y;

  // The empty text the start-up draws, and a text without a font: nothing, width 0.
  EXPECT_EQ(fonts.drawText(100, 100, ""), 0);
  fonts.loadFonts("n7");
  EXPECT_EQ(fonts.drawText(10, 10, "x"), 0);
}

TEST_F(FontsTest, ADamagedFileGivesNoFontsAndNoStandIns) {
  std::vector<std::uint8_t> bytes = testing::FixtureFonFile();
  bytes.resize(bytes.size() / 2);
  testing::WriteBytes(v.dir.file("tmsre.fon"), bytes);
  EXPECT_EQ(fonts.registerFonts("tmsre.fon"), 0);
  EXPECT_NE(fonts.registrationError().find("tmsre.fon"), std::string::npos);
  EXPECT_EQ(fonts.registeredCount(), 0);
}

TEST_F(FontsTest, WithoutTheFileOrStandInsThereAreNoFonts) {
  fonts.setStandInFaces({});
  EXPECT_EQ(fonts.registerFonts("tmsre.fon"), 0);
  fonts.setStandInFaces({{v.dir.file("missing.ttf"), 8}});
  EXPECT_EQ(fonts.registerFonts("tmsre.fon"), 0);
  EXPECT_EQ(fonts.registeredCount(), 0);
}

TEST_F(FontsTest, AMissingFileIsReplacedByTheLiberationSerifFaces) {
  if (!StandInsInstalled()) GTEST_SKIP() << "fonts-liberation is not installed";
  EXPECT_EQ(fonts.registerFonts("tmsre.fon"), 4);
  EXPECT_EQ(fonts.registerFonts("tmsre.fon"), 4);  // harmless a second time
  ASSERT_EQ(fonts.registeredCount(), 4);
  for (int n = 1; n <= 4; ++n) EXPECT_NE(fonts.registered(n).face.find("Serif"), std::string::npos);
  // Sizes of the raster originals on the old monitor: small label faces, a tall title.
  EXPECT_GE(fonts.registered(1).height, 8);
  EXPECT_LE(fonts.registered(1).height, 12);
  EXPECT_LT(fonts.registered(1).height, fonts.registered(2).height);
  EXPECT_LT(fonts.registered(2).height, fonts.registered(3).height);
  EXPECT_GE(fonts.registered(4).height, 18);
  EXPECT_LE(fonts.registered(4).height, 30);

  ASSERT_EQ(fonts.loadFonts("n1/n2/n3/n4"), 4);
  g.setMode(ScreenMode::kGraphics);
  g.setViewport(2, 35, 638, 330, 8, 15);
  g.setWindow(-80, -200, 870, -80);  // the label window
  fonts.setTextColour(15);
  ASSERT_TRUE(fonts.selectFont(1));
  const int labelWidth = fonts.drawText(88, -193, " 100");
  ASSERT_TRUE(fonts.selectFont(4));
  const int titleWidth = fonts.drawText(100, -95, "TEMP.CUR");
  EXPECT_GT(labelWidth, 12);
  EXPECT_GT(titleWidth, 4 * labelWidth / 2);
  // Drawn without anti-aliasing: the graph area holds only its fill and the text colour.
  std::set<int> colours;
  int lit = 0;
  for (int y = 35; y <= 330; ++y) {
    for (int x = 2; x <= 638; ++x) {
      colours.insert(g.pixel(x, y));
      lit += g.pixel(x, y) == 15;
    }
  }
  EXPECT_EQ(colours, (std::set<int>{8, 15}));
  EXPECT_GT(lit, 40);
}

}  // namespace
}  // namespace platform
