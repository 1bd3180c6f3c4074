#pragma once
// The application object pictures are drawn with. Pictures (icons, image
// lists) need a graphical application object even where no window is ever
// shown; a run without a display gets one that draws offscreen.

namespace vt {

// Makes the application object when there is none yet: the screen's where
// screens are allowed, else one drawing offscreen. True when pictures can be
// drawn: false in the server edition (it makes none) and when an
// application object without graphics was made before.
bool EnsureDrawingApplication();

}  // namespace vt
