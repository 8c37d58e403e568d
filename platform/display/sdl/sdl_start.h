#pragma once
// What every part of this library does before it starts an SDL subsystem.

#include <SDL.h>

namespace platform {

// Ctrl+C and kill keep their usual meaning: SDL would otherwise turn them into a quit event,
// that is into Ctrl+Q, which a program may not be listening for yet.
inline void PrepareSdl() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

}  // namespace platform
