#pragma once

#include <QString>

// Whether the windows can open on this machine. Asked before QApplication exists, since
// QApplication aborts the process when its platform cannot reach a display.
namespace DisplayProbe {

// Empty when the display Qt will use answers, or a platform such as "offscreen" is named in
// QT_QPA_PLATFORM; else one sentence saying which display is missing or does not answer.
QString Problem();

} // namespace DisplayProbe
