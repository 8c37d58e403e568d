#include "platform/display/sdl/sdl_display.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/display/sdl/sdl_keys.h"
#include "platform/display/sdl/sdl_start.h"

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
  // Start-up.
  bool ready = false;
  std::string error;
  // Program thread -> display thread.
  std::optional<MonitorImage> image;
  bool stop = false;
  struct Capture {
    std::optional<MonitorImage> image;  // none: what the window shows
    BlinkPhase phase;
    std::optional<RgbImage> result;
  };
  std::optional<Capture> capture;
  // Display thread -> program thread.
  std::deque<KeyEvent> keys;
  long wakeups = 0;

  std::optional<Font> font;
  int pipeRead = -1;
  int pipeWrite = -1;
  Uint32 wakeEvent = 0;
  std::thread thread;
};

namespace {

// Everything SDL of the display thread, torn down in reverse order.
class Window {
 public:
  Window(const SdlDisplay::Options& options, const Font& font) : font_(font) {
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

  void draw(const MonitorImage& image, BlinkPhase phase) {
    upload(image, phase);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    Viewport v = AspectViewport(w, h);
    SDL_Rect dst{v.x, v.y, v.width, v.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
  }

  RgbImage capture(const MonitorImage& image, BlinkPhase phase) {
    upload(image, phase);
    RgbImage out{kFrameWidth, kFrameHeight,
                 std::vector<std::uint8_t>(kFrameWidth * kFrameHeight * 3)};
    SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_TARGET, kFrameWidth, kFrameHeight);
    if (!target) return RgbImage{};
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, out.rgb.data(),
                                  kFrameWidth * 3);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target);
    if (rc != 0) return RgbImage{};
    return out;
  }

 private:
  void open(const SdlDisplay::Options& options) {
    PrepareSdl();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fail("cannot start the video");
    videoUp_ = true;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                               SDL_WINDOWPOS_UNDEFINED, options.windowWidth, options.windowHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) Fail("cannot open the window");
    SDL_SetWindowMinimumSize(window_, kFrameWidth, kFrameWidth * 3 / 4);
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) Fail("cannot draw into the window");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                 kFrameWidth, kFrameHeight);
    if (!texture_) Fail("cannot make the screen texture");
    SDL_StartTextInput();
  }

  void close() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    videoUp_ = false;
  }

  [[noreturn]] static void Fail(const std::string& what) {
    throw DisplayError("display: " + what + ": " + SDL_GetError());
  }

  void upload(const MonitorImage& image, BlinkPhase phase) {
    RenderMonitor(image, font_, phase, frame_);
    std::vector<std::uint8_t> rgb = frame_.rgb();
    SDL_UpdateTexture(texture_, nullptr, rgb.data(), kFrameWidth * 3);
  }

  const Font& font_;
  Frame frame_;
  bool videoUp_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
};

bool PhaseMatters(const MonitorImage& image, BlinkPhase a, BlinkPhase b) {
  const bool charactersBlink =
      image.mode == ScreenMode::kText && image.text.hasBlinkingCharacters();
  return (image.text.cursorShown && a.cursor != b.cursor) ||
         (charactersBlink && a.characters != b.characters);
}

}  // namespace

SdlDisplay::SdlDisplay(Pc& pc) : SdlDisplay(pc, Options{}) {}

SdlDisplay::SdlDisplay(Pc& pc, Options options) : pc_(pc), shared_(std::make_unique<Shared>()) {
  shared_->font.emplace(Font::Load(options.fontPath));
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw DisplayError("display: cannot make its pipe");
  shared_->pipeRead = fds[0];
  shared_->pipeWrite = fds[1];
  shared_->thread = std::thread([this, options] { run(options); });
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&] { return shared_->ready || !shared_->error.empty(); });
  if (!shared_->error.empty()) {
    std::string error = shared_->error;
    lock.unlock();
    shared_->thread.join();
    ::close(shared_->pipeRead);
    ::close(shared_->pipeWrite);
    throw DisplayError(error);
  }
  lock.unlock();
  pc_.addDisplay(*this);
}

SdlDisplay::~SdlDisplay() {
  pc_.removeDisplay(*this);
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
  }
  SDL_Event wake{};
  wake.type = shared_->wakeEvent;
  SDL_PushEvent(&wake);
  shared_->thread.join();
  ::close(shared_->pipeRead);
  ::close(shared_->pipeWrite);
}

void SdlDisplay::run(Options options) {
  Shared& s = *shared_;
  std::optional<Window> window;
  try {
    window.emplace(options, *s.font);
  } catch (const DisplayError& e) {
    std::lock_guard lock(s.mutex);
    s.error = e.what();
    s.changed.notify_all();
    return;
  }
  {
    std::lock_guard lock(s.mutex);
    s.wakeEvent = SDL_RegisterEvents(1);
    s.ready = true;
    s.changed.notify_all();
  }

  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  SdlKeyTranslator translator;
  MonitorImage current;
  BlinkPhase drawnPhase = PhaseAt(0);
  bool dirty = true;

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
        dirty = true;
        break;
      default:
        break;
    }
  };

  for (;;) {
    const double untilToggle = SecondsToNextToggle(current, elapsed());
    SDL_Event ev;
    int got = untilToggle < 0 ? SDL_WaitEvent(&ev)
                              : SDL_WaitEventTimeout(
                                    &ev, static_cast<int>(std::ceil(untilToggle * 1000.0)) + 1);
    std::vector<KeyEvent> keys;
    if (got) {
      handle(ev, keys);
      while (SDL_PollEvent(&ev)) handle(ev, keys);
    }
    std::optional<Shared::Capture> capture;
    {
      std::lock_guard lock(s.mutex);
      ++s.wakeups;
      if (s.stop) break;
      if (s.image) {
        current = *s.image;
        s.image.reset();
        dirty = true;
      }
      if (s.capture && !s.capture->result) capture = s.capture;
      if (!keys.empty()) {
        s.keys.insert(s.keys.end(), keys.begin(), keys.end());
        const char byte = 1;
        (void)!::write(s.pipeWrite, &byte, 1);  // a full pipe already says "keys waiting"
      }
    }
    if (capture) {
      RgbImage pixels = window->capture(capture->image ? *capture->image : current, capture->phase);
      std::lock_guard lock(s.mutex);
      s.capture->result = std::move(pixels);
      s.changed.notify_all();
      dirty = true;  // the capture used the window's texture
    }
    const BlinkPhase phase = PhaseAt(elapsed());
    if (dirty || PhaseMatters(current, phase, drawnPhase)) {
      window->draw(current, phase);
      drawnPhase = phase;
      dirty = false;
    }
  }
}

void SdlDisplay::pump() {
  char buffer[64];
  while (::read(shared_->pipeRead, buffer, sizeof buffer) > 0) {
  }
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
  SDL_Event wake{};
  wake.type = shared_->wakeEvent;
  SDL_PushEvent(&wake);
}

RgbImage SdlDisplay::capture(const ScreenImage& image, BlinkPhase phase) {
  return capture(MonitorImage{ScreenMode::kText, image, {}}, phase);
}

RgbImage SdlDisplay::capture(const MonitorImage& image, BlinkPhase phase) {
  return requestCapture(image, phase);
}

RgbImage SdlDisplay::captureShown(BlinkPhase phase) {
  return requestCapture(std::nullopt, phase);
}

RgbImage SdlDisplay::requestCapture(std::optional<MonitorImage> image, BlinkPhase phase) {
  std::unique_lock lock(shared_->mutex);
  shared_->capture = Shared::Capture{std::move(image), phase, std::nullopt};
  lock.unlock();
  SDL_Event wake{};
  wake.type = shared_->wakeEvent;
  SDL_PushEvent(&wake);
  lock.lock();
  shared_->changed.wait(lock, [&] { return shared_->capture->result.has_value(); });
  RgbImage result = std::move(*shared_->capture->result);
  shared_->capture.reset();
  return result;
}

long SdlDisplay::wakeups() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->wakeups;
}

}  // namespace platform
