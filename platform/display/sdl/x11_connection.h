#pragma once
// The SDL window's X connection, for the two things SDL does not offer: the connection's
// descriptor (so the display thread can wait in poll() on it together with its own pipe, and the
// program thread never has to call into Xlib to wake it), and the end of the connection.
//
// Xlib reports a connection that broke (the X server gone, the session ended, `xdotool
// windowkill`) to one process-wide handler on the thread whose X call found it, and ends the
// process with exit status 1 as soon as that handler returns. The handler installed here calls
// the function given, which should not return; when it does, Xlib ends the process as before.
// Built without X11 headers, both are stand-ins: no descriptor, no handler.

#include <SDL.h>

namespace platform {

// The descriptor of the X connection behind `window`; -1 when the window is not on X11.
int XConnectionDescriptor(SDL_Window* window);

// Installs (once per process; later calls replace the function) the X I/O error handler that
// calls `onLost`. Before SDL opens its connection.
void OnLostXConnection(void (*onLost)());

}  // namespace platform
