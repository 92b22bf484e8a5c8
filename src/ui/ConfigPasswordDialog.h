#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the configuration password before a protected save. Closing it counts as Cancel.
class ConfigPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConfigPasswordDialog(QWidget* parent = nullptr);

    bool CancelPressed() const { return mCancelPressed; }

private:
    void tryPassword();

    QLineEdit* mPassword;
    bool mCancelPressed = true;
};
