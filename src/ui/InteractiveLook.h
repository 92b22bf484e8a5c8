#pragma once

// What the windows need from the machine before the first one opens.
namespace InteractiveLook {

// After QApplication exists: Fusion when no desktop chooses a style, and the installed icon theme.
void Apply();

} // namespace InteractiveLook
