#pragma once
// What every part of this library does before it starts an SDL subsystem.

#include <SDL.h>

#include <mutex>

namespace platform {

// Ctrl+C and kill keep their usual meaning: SDL would otherwise turn them into a quit event,
// that is into Ctrl+Q, which a program may not be listening for yet.
inline void PrepareSdl() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// SDL counts the users of each subsystem (video and audio both start the events) without a
// lock of its own; the display's thread and the speaker's start and stop theirs under this one.
inline std::mutex& SdlSubsystemLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace platform
