#pragma once

#include <QString>

class Guid {
public:
    // 36 upper-case hexadecimal characters and dashes, without braces.
    static QString GetNewGUID();
};
