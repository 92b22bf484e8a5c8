#pragma once

#include "util/OleDate.h"

#include <iomanip>
#include <ostream>

// Readable test failures: the days and the date-time they stand for.
inline void PrintTo(const OleDate& date, std::ostream* os) {
    *os << std::setprecision(17) << date.days() << " (" << date.format(OleDate::Format::Sql).toStdString()
        << ')';
}
