#pragma once

#include "util/ZumDate.h"

#include <iomanip>
#include <ostream>

// Readable test failures: the days and the date-time they stand for.
inline void PrintTo(const ZumDate& date, std::ostream* os) {
    *os << std::setprecision(17) << date.days() << " (" << date.format(ZumDate::Format::Sql).toStdString()
        << ')';
}
