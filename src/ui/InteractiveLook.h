#pragma once

// What the windows need from the machine before the first one opens.
namespace InteractiveLook {

// A display to open windows on: an X or Wayland display, or a Qt platform named explicitly.
// Without one QApplication would abort.
bool DisplayAvailable();
// After QApplication exists: Fusion when no desktop chooses a style, and the installed icon theme.
void Apply();

} // namespace InteractiveLook
