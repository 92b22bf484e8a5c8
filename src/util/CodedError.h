#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <string>

// The error the system's own classes raise: a number and a text. Database failures
// also carry the driver's error list.
class CodedError : public std::exception {
public:
    CodedError(int number, QString text, QStringList driverErrors = {})
        : mNumber(number)
        , mText(std::move(text))
        , mDriverErrors(std::move(driverErrors))
        , mWhat(mText.toStdString()) {}

    int number() const { return mNumber; }
    const QString& text() const { return mText; }
    const QStringList& driverErrors() const { return mDriverErrors; }
    const char* what() const noexcept override { return mWhat.c_str(); }

private:
    int mNumber;
    QString mText;
    QStringList mDriverErrors;
    std::string mWhat;
};
