/*
 * Digs the X descriptor out of SDL's window information and keeps the loss callback in an atomic,
 * which the Xlib handler reads when it fires.
 */
#include "platform/display/sdl/x11_connection.h"

#if QMB_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#endif

namespace platform {

#if QMB_HAVE_X11

namespace {

std::atomic<void (*)()> gOnLost{nullptr};

extern "C" int OnXIoError(Display*) {
  if (void (*onLost)() = gOnLost.load()) onLost();
  return 0;  // Xlib ends the process now
}

}  // namespace

int XConnectionDescriptor(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version before filling the struct; left unset, the query fails.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  return XConnectionNumber(info.info.x11.display);
}

void OnLostXConnection(void (*onLost)()) {
  // Stored before the handler goes in, so its first call already finds the function.
  gOnLost.store(onLost);
  static std::once_flag installed;
  std::call_once(installed, [] { XSetIOErrorHandler(OnXIoError); });
}

#else

int XConnectionDescriptor(SDL_Window*) {
  return -1;
}

void OnLostXConnection(void (*)()) {}

#endif

}  // namespace platform
