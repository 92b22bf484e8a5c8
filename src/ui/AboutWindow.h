#pragma once

#include <QDialog>

class GuiWindows;

// Product, version, build numbers and identifier, with links to the help pages.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(GuiWindows& windows, QWidget* parent = nullptr);
};
