#pragma once

namespace pelmorand {

// Keeps the toolkit's Wayland plugin from loading the GPU stack (EGL, Mesa and its LLVM-based
// software renderer, about 50 MB resident) in a program whose windows are all painted in
// software and shared with the compositor through plain shared memory. Called before the
// application object exists, on a Wayland session only; a setting the user made is kept.
void paint_wayland_windows_in_software();

}  // namespace pelmorand
