#include "platform/display/sdl/sdl_display.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/display/frame_painter.h"
#include "platform/display/frame_scaler.h"
#include "platform/display/sdl/sdl_keys.h"
#include "platform/display/sdl/sdl_start.h"
#include "platform/display/sdl/x11_connection.h"
#include "platform/emergency_words.h"
#include "platform/termination_signals.h"

namespace platform {

Viewport AspectViewport(int outputWidth, int outputHeight) {
  Viewport v;
  // Width : height = 4 : 3, as large as fits.
  if (outputWidth * 3 <= outputHeight * 4) {
    v.width = outputWidth;
    v.height = outputWidth * 3 / 4;
  } else {
    v.height = outputHeight;
    v.width = outputHeight * 4 / 3;
  }
  v.x = (outputWidth - v.width) / 2;
  v.y = (outputHeight - v.height) / 2;
  return v;
}

struct SdlDisplay::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  // Start-up, and the end of the display thread.
  bool ready = false;
  std::string error;
  bool finished = false;
  // The connection to the display broke: the display thread is parked in Xlib for good.
  bool lost = false;
  // The display thread waits in poll() on the X connection and `wakeRead` (X11), not in SDL's
  // event wait; set before `ready`.
  bool pollsItself = false;
  // Program thread -> display thread.
  std::optional<MonitorImage> image;
  bool stop = false;
  struct Capture {
    std::optional<MonitorImage> image;  // none: what the window shows
    BlinkPhase phase;
    bool window = false;  // the window's pixels instead of the 640 x 350 picture
    std::optional<RgbImage> result;
  };
  std::optional<Capture> capture;
  // Display thread -> program thread.
  std::deque<KeyEvent> keys;
  long wakeups = 0;

  std::optional<Font> font;
  int pipeRead = -1;  // display thread -> program thread: keys waiting
  int pipeWrite = -1;
  int wakeRead = -1;  // program thread -> display thread, while it waits in poll()
  int wakeWrite = -1;
  Uint32 wakeEvent = 0;
  std::thread thread;
};

namespace {

// The display whose thread this is (none on other threads).
thread_local SdlDisplay::Shared* tDisplay = nullptr;

void DrainPipe(int fd) {
  char buffer[64];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

// Xlib found the connection gone, on this thread. The display thread turns it into the
// program's termination request and stays here for good: Xlib ends the process when its handler
// returns, and the X calls the thread was making can never finish. Anywhere else, or with
// nothing to take the request, the serial line's emergency words go out and Xlib ends the
// process.
void OnConnectionLost() {
  if (SdlDisplay::Shared* s = tDisplay) {
    {
      std::lock_guard lock(s->mutex);
      s->lost = true;
      s->changed.notify_all();
    }
    if (TerminationSignals::Request(TerminationSignals::kDisplayLost)) {
      sigset_t all;
      sigfillset(&all);
      ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
      for (;;) ::pause();
    }
  }
  WriteEmergencyWords();
}

// Everything SDL of the display thread, torn down in reverse order.
//
// The window shows the monitor through its own surface: the frame painter redraws the cells
// that changed, the scaler draws the window pixels those cells reach, and only those go to the
// screen. On a machine without a graphics card an SDL renderer would draw the whole window
// through software OpenGL for each blink of the cursor (about 10 ms of CPU a time, and a dozen
// driver threads woken); a blink here costs a few microseconds. On X11 (and the offscreen
// driver of the tests) the surface is the window's own shared memory; elsewhere SDL chooses.
class Window {
 public:
  Window(const SdlDisplay::Options& options, const Font& font) : painter_(font) {
    try {
      open(options);
    } catch (const DisplayError&) {
      close();
      throw;
    }
  }
  ~Window() { close(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Brings the window to `image` in `phase`, sending the screen only what changed.
  void show(const MonitorImage& image, BlinkPhase phase) {
    const std::vector<CellRun>& runs = painter_.paint(image, phase);
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (surface != surface_ || surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
      redrawAll(surface);
      return;
    }
    if (runs.empty()) return;
    std::vector<SDL_Rect> rects;
    FrameRect all;
    for (const CellRun& run : runs) {
      FrameRect source = CellPixels(run.row, run.firstColumn, run.lastColumn);
      all = Union(all, source);
      if (runs.size() <= kSeparateRuns) rects.push_back(draw(surface, source));
    }
    if (runs.size() > kSeparateRuns) rects.push_back(draw(surface, all));
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }

  // The window was uncovered: its pixels go to the screen again as they are.
  void expose() {
    if (surface_) SDL_UpdateWindowSurface(window_);
  }

  // The 640 x 350 picture as last shown.
  RgbImage picture() const { return ToRgbImage(painter_.frame()); }

  // The X connection's descriptor, -1 when the window is not on X11.
  int connectionDescriptor() const { return XConnectionDescriptor(window_); }

  // The window's pixels as they are now, in its size.
  RgbImage windowPixels() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return {};
    RgbImage out{surface->w, surface->h,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(surface->w) * surface->h * 3)};
    if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                          surface->pitch, SDL_PIXELFORMAT_RGB24, out.rgb.data(),
                          surface->w * 3) != 0) {
      return {};
    }
    return out;
  }

 private:
  // More separate pieces than this go to the screen as the one rectangle around them.
  static constexpr std::size_t kSeparateRuns = 8;

  void open(const SdlDisplay::Options& options) {
    PrepareSdl();
    OnLostXConnection(OnConnectionLost);
    {
      std::lock_guard subsystems(SdlSubsystemLock());
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fail("cannot start the video");
      videoUp_ = true;
    }
    // The speaker starts the audio only to play; its device events are not the window's.
    SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
    SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (driver == "x11" || driver == "offscreen") {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                               SDL_WINDOWPOS_UNDEFINED, options.windowWidth, options.windowHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) Fail("cannot open the window");
    SDL_SetWindowMinimumSize(window_, kFrameWidth, kFrameWidth * 3 / 4);
    if (!SDL_GetWindowSurface(window_)) Fail("cannot draw into the window");
    SDL_StartTextInput();
  }

  void close() {
    if (scaled_) SDL_FreeSurface(scaled_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoUp_) {
      std::lock_guard subsystems(SdlSubsystemLock());
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    scaled_ = nullptr;
    window_ = nullptr;
    videoUp_ = false;
  }

  [[noreturn]] static void Fail(const std::string& what) {
    throw DisplayError("display: " + what + ": " + SDL_GetError());
  }

  // A new window surface (the first, or after a resize): black around the picture, all of it
  // drawn and sent.
  void redrawAll(SDL_Surface* surface) {
    surface_ = surface;
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    viewport_ = AspectViewport(surface->w, surface->h);
    scaler_.emplace(std::max(viewport_.width, 1), std::max(viewport_.height, 1));
    if (scaled_) SDL_FreeSurface(scaled_);
    scaled_ = SDL_CreateRGBSurfaceWithFormat(0, scaler_->width(), scaler_->height(), 32,
                                             SDL_PIXELFORMAT_RGB888);
    if (scaled_) SDL_SetSurfaceBlendMode(scaled_, SDL_BLENDMODE_NONE);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (viewport_.width > 0 && viewport_.height > 0) {
      draw(surface, FrameRect{0, 0, kFrameWidth, kFrameHeight});
    }
    SDL_UpdateWindowSurface(window_);
  }

  // Scales the frame pixels in `source` into the window surface; returns the window pixels
  // drawn.
  SDL_Rect draw(SDL_Surface* surface, FrameRect source) {
    if (!scaled_) return SDL_Rect{0, 0, 0, 0};
    const FrameRect part = scaler_->draw(
        painter_.frame(), source, static_cast<std::uint32_t*>(scaled_->pixels), scaled_->pitch / 4);
    SDL_Rect from{part.x, part.y, part.width, part.height};
    SDL_Rect to{viewport_.x + part.x, viewport_.y + part.y, part.width, part.height};
    SDL_BlitSurface(scaled_, &from, surface, &to);
    return SDL_Rect{viewport_.x + part.x, viewport_.y + part.y, part.width, part.height};
  }

  FramePainter painter_;
  bool videoUp_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window surface last drawn into (SDL owns it)
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  Viewport viewport_;
  std::optional<FrameScaler> scaler_;
  SDL_Surface* scaled_ = nullptr;  // the picture in the viewport's size
};

}  // namespace

SdlDisplay::SdlDisplay(Pc& pc) : SdlDisplay(pc, Options{}) {}

SdlDisplay::SdlDisplay(Pc& pc, Options options) : pc_(pc), shared_(std::make_unique<Shared>()) {
  shared_->font.emplace(Font::Load(options.fontPath));
  int fds[2];
  int wake[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw DisplayError("display: cannot make its pipe");
  }
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw DisplayError("display: cannot make its pipe");
  }
  shared_->pipeRead = fds[0];
  shared_->pipeWrite = fds[1];
  shared_->wakeRead = wake[0];
  shared_->wakeWrite = wake[1];
  shared_->thread = std::thread([this, options] { run(options); });
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock,
                        [&] { return shared_->ready || !shared_->error.empty() || shared_->lost; });
  if (shared_->lost) {
    // Gone while the window opened: the thread stays in Xlib, and its state with it.
    lock.unlock();
    shared_->thread.detach();
    (void)shared_.release();
    throw DisplayError("display: the connection to the display was lost");
  }
  if (!shared_->error.empty()) {
    std::string error = shared_->error;
    lock.unlock();
    shared_->thread.join();
    for (int fd : {shared_->pipeRead, shared_->pipeWrite, shared_->wakeRead, shared_->wakeWrite})
      ::close(fd);
    throw DisplayError(error);
  }
  lock.unlock();
  pc_.addDisplay(*this);
}

SdlDisplay::~SdlDisplay() {
  pc_.removeDisplay(*this);
  std::unique_lock lock(shared_->mutex);
  shared_->stop = true;
  lock.unlock();
  wake();
  lock.lock();
  shared_->changed.wait(lock, [&] { return shared_->finished || shared_->lost; });
  if (!shared_->finished) {
    // The connection was lost: the display thread is parked in Xlib for good (the process ends
    // without it), and what it still refers to stays.
    lock.unlock();
    shared_->thread.detach();
    (void)shared_.release();
    return;
  }
  lock.unlock();
  shared_->thread.join();
  for (int fd : {shared_->pipeRead, shared_->pipeWrite, shared_->wakeRead, shared_->wakeWrite})
    ::close(fd);
}

void SdlDisplay::wake() {
  if (shared_->pollsItself) {
    const char byte = 1;
    (void)!::write(shared_->wakeWrite, &byte, 1);  // a full pipe already says "look"
    return;
  }
  SDL_Event wake{};
  wake.type = shared_->wakeEvent;
  SDL_PushEvent(&wake);
}

bool SdlDisplay::lost() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->lost;
}

void SdlDisplay::run(Options options) {
  Shared& s = *shared_;
  tDisplay = &s;
  // Last of all, once the window is closed: the thread is done.
  struct Finish {
    Shared& s;
    ~Finish() {
      tDisplay = nullptr;
      std::lock_guard lock(s.mutex);
      s.finished = true;
      s.changed.notify_all();
    }
  } finish{s};
  std::optional<Window> window;
  try {
    window.emplace(options, *s.font);
  } catch (const DisplayError& e) {
    std::lock_guard lock(s.mutex);
    s.error = e.what();
    s.changed.notify_all();
    return;
  }
  // On X11 the thread waits in poll() itself, on the X connection and its wake pipe: SDL's own
  // wait is woken by an X message that the waking thread sends, which would put the program
  // thread into Xlib.
  const int xFd = window->connectionDescriptor();
  {
    std::lock_guard lock(s.mutex);
    s.wakeEvent = SDL_RegisterEvents(1);
    s.pollsItself = xFd >= 0;
    s.ready = true;
    s.changed.notify_all();
  }

  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  SdlKeyTranslator translator;
  MonitorImage current;
  bool exposed = false;

  auto handle = [&](const SDL_Event& ev, std::vector<KeyEvent>& keys) {
    switch (ev.type) {
      case SDL_KEYDOWN:
        for (const KeyEvent& k : translator.keyDown(ev.key)) keys.push_back(k);
        break;
      case SDL_TEXTINPUT:
        for (const KeyEvent& k : translator.text(ev.text)) keys.push_back(k);
        break;
      case SDL_QUIT:
        keys.push_back(KeyEvent::Ctrl('q'));
        break;
      case SDL_WINDOWEVENT:
        // A new size shows as a new window surface when the window is next drawn.
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) exposed = true;
        break;
      default:
        break;
    }
  };

  // X11: events that drawing (or, at first, opening the window) took in from the connection (a
  // round trip reads what waits), which SDL holds and no poll() would report.
  bool held = true;
  for (;;) {
    const double untilToggle = SecondsToNextToggle(current, elapsed());
    const int timeout =
        untilToggle < 0 ? -1 : static_cast<int>(std::ceil(untilToggle * 1000.0)) + 1;
    SDL_Event ev;
    std::vector<KeyEvent> keys;
    if (xFd >= 0) {
      if (!held) {
        pollfd fds[2] = {{xFd, POLLIN, 0}, {s.wakeRead, POLLIN, 0}};
        ::poll(fds, 2, timeout);
      }
      DrainPipe(s.wakeRead);
      while (SDL_PollEvent(&ev)) handle(ev, keys);
    } else {
      const int got = timeout < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, timeout);
      if (got) {
        handle(ev, keys);
        while (SDL_PollEvent(&ev)) handle(ev, keys);
      }
    }
    std::optional<Shared::Capture> capture;
    {
      std::lock_guard lock(s.mutex);
      ++s.wakeups;
      if (s.stop) break;
      if (s.image) {
        current = std::move(*s.image);
        s.image.reset();
      }
      if (s.capture && !s.capture->result) capture = s.capture;
      if (!keys.empty()) {
        s.keys.insert(s.keys.end(), keys.begin(), keys.end());
        const char byte = 1;
        (void)!::write(s.pipeWrite, &byte, 1);  // a full pipe already says "keys waiting"
      }
    }
    if (capture) {
      // Shown the way the window shows anything; the loop goes back to the true phase below.
      window->show(capture->image ? *capture->image : current, capture->phase);
      RgbImage pixels = capture->window ? window->windowPixels() : window->picture();
      std::lock_guard lock(s.mutex);
      s.capture->result = std::move(pixels);
      s.changed.notify_all();
    }
    window->show(current, PhaseAt(elapsed()));
    if (exposed) window->expose();
    exposed = false;
    if (xFd >= 0) {
      SDL_PumpEvents();
      held = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
    }
  }
}

void SdlDisplay::pump() {
  DrainPipe(shared_->pipeRead);
  std::deque<KeyEvent> keys;
  {
    std::lock_guard lock(shared_->mutex);
    keys.swap(shared_->keys);
  }
  for (const KeyEvent& k : keys) pc_.pressKey(k);
}

int SdlDisplay::pollFd() const {
  return shared_->pipeRead;
}

void SdlDisplay::present(const Screen&) {
  // The monitor, not only the text screen: in graphics mode the picture is shown as well.
  const std::uint64_t version = pc_.monitorVersion();
  if (version == presentedVersion_) return;
  presentedVersion_ = version;
  MonitorImage image = pc_.monitor();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->image = std::move(image);
  }
  wake();
}

RgbImage SdlDisplay::capture(const ScreenImage& image, BlinkPhase phase) {
  return capture(MonitorImage{ScreenMode::kText, image, {}}, phase);
}

RgbImage SdlDisplay::capture(const MonitorImage& image, BlinkPhase phase) {
  return requestCapture(image, phase, false);
}

RgbImage SdlDisplay::captureShown(BlinkPhase phase) {
  return requestCapture(std::nullopt, phase, false);
}

RgbImage SdlDisplay::captureWindow(BlinkPhase phase) {
  return requestCapture(std::nullopt, phase, true);
}

RgbImage SdlDisplay::requestCapture(std::optional<MonitorImage> image, BlinkPhase phase,
                                    bool window) {
  std::unique_lock lock(shared_->mutex);
  shared_->capture = Shared::Capture{std::move(image), phase, window, std::nullopt};
  lock.unlock();
  wake();
  lock.lock();
  shared_->changed.wait(lock,
                        [&] { return shared_->capture->result.has_value() || shared_->lost; });
  if (!shared_->capture->result) {
    shared_->capture.reset();
    return {};
  }
  RgbImage result = std::move(*shared_->capture->result);
  shared_->capture.reset();
  return result;
}

long SdlDisplay::wakeups() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->wakeups;
}

}  // namespace platform
