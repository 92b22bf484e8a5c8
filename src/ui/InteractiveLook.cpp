#include "ui/InteractiveLook.h"

#include "ui/ThemeIcons.h"

#include <QApplication>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace InteractiveLook {

void Apply() {
    // A desktop session (or the user) picks its own style; a bare server gets Fusion.
    if (qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE") &&
        qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP"))
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    ThemeIcons::UseInstalledTheme();
}

} // namespace InteractiveLook
