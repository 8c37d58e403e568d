#include "platform/display/sdl/sdl_display.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display/frame_scaler.h"
#include "platform/display/tests/sample_graphics.h"
#include "platform/display/tests/sample_screens.h"
#include "platform/tests/fon_fixture.h"
#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

// The window runs with the offscreen video driver unless the environment names another one
// (SDL_VIDEODRIVER=x11 under Xvfb, say). Its keys come in on the display thread, so the Pc
// runs on the real clock and waits in poll() for them, as in real use; the waits end as soon
// as the keys are in, the limits only turn a lost key into a failure instead of a hang.
class SdlDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kConsoleFontPath)) {
      GTEST_SKIP() << kConsoleFontPath << " is missing: install console-setup-linux";
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    display_ = std::make_unique<SdlDisplay>(pc_);
  }
  void TearDown() override { display_.reset(); }

  void push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    display_->wake();
  }
  void pushKey(SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    push(e);
  }
  void pushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    push(e);
  }
  bool waitFor(const std::function<bool()>& condition) { return pc_.waitFor(20.0, condition); }

  testing::TempDir dir_;
  RealClock clock_;
  Files files_{dir_.path};
  SilentSpeaker speaker_;
  testing::StringPrinter printer_;
  Pc pc_{clock_, files_, speaker_, printer_, {}};
  std::unique_ptr<SdlDisplay> display_;
};

TEST_F(SdlDisplayTest, DrawsTheSameFramesAsTheHeadlessDisplay) {
  Font font = Font::Load();
  Screen& s = pc_.screen();
  testing::DrawMainScreen(s);
  for (BlinkPhase phase : {BlinkPhase{true, true}, BlinkPhase{false, true}}) {
    RgbImage window = display_->capture(s.image(), phase);
    ASSERT_EQ(window.width, kFrameWidth);
    EXPECT_TRUE(window == ToRgbImage(RenderText(s.image(), font, phase)))
        << "blink phase " << phase.characters;
  }
  testing::DrawViewerPage(s);
  EXPECT_TRUE(display_->capture(s.image(), {}) == ToRgbImage(RenderText(s.image(), font)));
}

TEST_F(SdlDisplayTest, DrawsGraphicsModeAsTheHeadlessDisplayDoes) {
  testing::WriteBytes(dir_.file("tmsre.fon"), testing::FixtureFonFile());
  testing::DrawSampleRunScreen(pc_);
  const MonitorImage monitor = pc_.monitor();
  ASSERT_EQ(monitor.mode, ScreenMode::kGraphics);
  const Font font = Font::Load();
  RgbImage window = display_->capture(monitor, {});
  EXPECT_TRUE(window == ToRgbImage(RenderMonitor(monitor, font)));
  // The waits hand the monitor over: the window shows the graphics screen, and back in text
  // mode the text screen, whose pages the switches left alone.
  pc_.service();
  EXPECT_TRUE(display_->captureShown({}) == window);
  pc_.graphics().setMode(ScreenMode::kText);
  pc_.service();
  EXPECT_TRUE(display_->captureShown({}) == ToRgbImage(RenderText(pc_.screen().image(), font)));
}

// The window's own pixels: the picture scaled into the largest 4:3 rectangle, black around it,
// the same after blink changes drawn cell by cell as a whole drawing of that phase.
TEST_F(SdlDisplayTest, TheWindowShowsThePictureScaledWithBlackBarsThroughEveryPhase) {
  display_.reset();
  SdlDisplay::Options options;
  options.windowWidth = 1000;
  options.windowHeight = 700;
  display_ = std::make_unique<SdlDisplay>(pc_, options);
  const Font font = Font::Load();
  testing::DrawMainScreen(pc_.screen());
  pc_.screen().locate(20, 5);
  pc_.screen().setCursorVisible(true);
  pc_.service();
  const Viewport v = AspectViewport(1000, 700);
  ASSERT_EQ(v, (Viewport{33, 0, 933, 700}));
  const FrameScaler scaler(v.width, v.height);
  for (BlinkPhase phase :
       {BlinkPhase{true, true}, BlinkPhase{false, true}, BlinkPhase{false, false},
        BlinkPhase{true, false}, BlinkPhase{true, true}}) {
    const RgbImage window = display_->captureWindow(phase);
    ASSERT_EQ(window.width, 1000);
    ASSERT_EQ(window.height, 700);
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(v.width) * v.height);
    scaler.draw(RenderMonitor(pc_.monitor(), font, phase),
                FrameRect{0, 0, kFrameWidth, kFrameHeight}, scaled.data(), v.width);
    int wrong = 0;
    for (int y = 0; y < 700; ++y) {
      for (int x = 0; x < 1000; ++x) {
        const bool inside = x >= v.x && x < v.x + v.width;
        const std::uint32_t want =
            inside ? scaled[static_cast<std::size_t>(y) * v.width + (x - v.x)] : 0;
        const std::uint8_t* got = &window.rgb[(static_cast<std::size_t>(y) * 1000 + x) * 3];
        if (((std::uint32_t{got[0]} << 16) | (got[1] << 8) | got[2]) != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "phase " << phase.characters << phase.cursor;
  }
}

TEST_F(SdlDisplayTest, KeysArriveWithTheirModifiersAndLockStatesInOrder) {
  std::vector<std::string> order;
  Events& events = pc_.events();
  TrapId quit = events.addKeyTrap(KeyChord{scan::kQ, false, true, false});
  TrapId service = events.addKeyTrap(
      KeyChord{scan::kJ, true, false, true, KeyChord::Lock::kOn, KeyChord::Lock::kAny});
  events.bind(quit, [&] { order.push_back("Ctrl+Q"); });
  events.bind(service, [&] { order.push_back("Alt+Shift+J"); });
  events.bind(Events::FunctionKey(7), [&] { order.push_back("F7"); });
  for (TrapId t : {quit, service, Events::FunctionKey(7)}) events.setState(t, TrapState::kOn);

  // One press at a time, as fingers press them: presses that arrive together are served in
  // the traps' own order instead.
  pushKey(SDLK_j, KMOD_LALT | KMOD_LSHIFT);  // NumLock off: not the service combination
  ASSERT_TRUE(waitFor([&] { return pc_.keyboard().waiting() == 1; }));
  pushKey(SDLK_j, KMOD_LALT | KMOD_LSHIFT | KMOD_NUM);
  pushText("J");  // dropped: the press was taken as a key
  ASSERT_TRUE(waitFor([&] { return order.size() == 1; }));
  pushKey(SDLK_a, KMOD_NONE);
  pushText("a");
  ASSERT_TRUE(waitFor([&] { return pc_.keyboard().waiting() == 2; }));
  pushKey(SDLK_F7, KMOD_NONE);
  ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
  pushKey(SDLK_q, KMOD_LCTRL);
  ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"Alt+Shift+J", "F7", "Ctrl+Q"}));
  std::optional<KeyEvent> first = pc_.keyboard().read();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->alt && first->shift && !first->numLock);
  EXPECT_EQ(first->scan, scan::kJ);
  std::optional<KeyEvent> second = pc_.keyboard().read();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->ascii, 'a');
  EXPECT_FALSE(pc_.keyboard().available());
}

TEST_F(SdlDisplayTest, ClosingTheWindowIsCtrlQ) {
  SDL_Event close{};
  close.type = SDL_QUIT;
  push(close);
  ASSERT_TRUE(waitFor([&] { return pc_.keyboard().available(); }));
  KeyEvent key = *pc_.keyboard().read();
  EXPECT_EQ(key.ascii, 17);
  EXPECT_EQ(key.scan, scan::kQ);
  EXPECT_TRUE(key.ctrl);
}

TEST(AspectViewport, TheLargestFourToThreeRectangleCentred) {
  EXPECT_EQ(AspectViewport(960, 720), (Viewport{0, 0, 960, 720}));
  EXPECT_EQ(AspectViewport(1920, 1080), (Viewport{240, 0, 1440, 1080}));
  EXPECT_EQ(AspectViewport(800, 800), (Viewport{0, 100, 800, 600}));
  EXPECT_EQ(AspectViewport(640, 350), (Viewport{87, 0, 466, 350}));
}

TEST(SdlDisplay, WithoutAnyDisplayItSaysSo) {
  if (!std::filesystem::exists(kConsoleFontPath)) GTEST_SKIP() << "no console font";
  const char* before = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = before ? before : "";
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  testing::VirtualPc v;
  std::string error;
  try {
    SdlDisplay display(v.pc);
  } catch (const DisplayError& e) {
    error = e.what();
  }
  if (before) {
    ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  } else {
    ::unsetenv("SDL_VIDEODRIVER");
  }
  EXPECT_NE(error.find("cannot start the video"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
