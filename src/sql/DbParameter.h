#pragma once

#include <QString>
#include <QVariant>

enum class DbParamType {
    Int32,
    Double,
    DateTime,
    WText, // Unicode text of at most size characters
    Text,  // single-byte text of at most size characters
};

enum class DbParamDirection {
    Input,
    Output,
};

// One parameter of a stored-procedure command; value holds the input before and the output after a call.
struct DbParameter {
    QString name;
    DbParamType type = DbParamType::Int32;
    DbParamDirection direction = DbParamDirection::Input;
    int size = 0;
    QVariant value;

    bool isInput() const { return direction == DbParamDirection::Input; }
};
