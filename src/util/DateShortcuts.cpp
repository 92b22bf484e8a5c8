/*
 * Works out named date ranges. Names() builds the fixed list once on first use, and
 * RelativeDateRange accepts only a name in that list, after upper-casing it and mapping QUARTER to
 * QUATER. Fixed names are handled one by one from the reference time. The day-count names fall
 * through to daysBack, which reads the numbers from the text. Boundaries are midnights, except for
 * hour ends and ends at the current minute.
 */
#include "util/DateShortcuts.h"

#include <QRegularExpression>
#include <array>

using namespace Qt::StringLiterals;

namespace DateShortcuts {

namespace {

constexpr std::array SpanDays = {30, 45, 60, 90, 120, 180};
constexpr std::array AgoDays = {3, 5, 7};

QStringList buildNames() {
    QStringList names = {u"LAST HOUR"_s,      u"TODAY"_s,      u"YESTERDAY"_s,     u"YESTERDAY AND TODAY"_s,
                         u"LAST 7 DAYS"_s,    u"LAST MONTH"_s, u"MONTH TO DATE"_s, u"LAST QUATER"_s,
                         u"QUATER TO DATE"_s, u"LAST YEAR"_s,  u"YEAR TO DATE"_s};
    for (const int span : SpanDays)
        names << u"LAST %1 DAYS"_s.arg(span);
    // Every span pairs with every ago value, giving 18 names such as "30 DAYS 3 DAYS AGO". With
    // the 11 fixed names, the 6 "LAST n DAYS" names and "ALL", the list holds 36.
    for (const int span : SpanDays)
        for (const int ago : AgoDays)
            names << u"%1 DAYS %2 DAYS AGO"_s.arg(span).arg(ago);
    names << u"ALL"_s;
    return names;
}

OleDate midnight(const QDate& date) {
    return OleDate::fromDate(date);
}

OleDate at(const QDate& date, int hour, int minute) {
    // Milliseconds since midnight: 14:37 gives 877 minutes, which is 52,620,000 ms.
    return OleDate::fromWallClock(date, (hour * 60 + minute) * 60 * 1000);
}

QDate quarterStart(const QDate& date) {
    // Rounds the month down to 1, 4, 7 or 10: month 8 gives (7 / 3) * 3 + 1 = 7.
    return QDate(date.year(), (date.month() - 1) / 3 * 3 + 1, 1);
}

// The ranges counted in days back from today: "LAST n DAYS" and "n DAYS m DAYS AGO".
std::optional<Range> daysBack(const QString& name, const QDate& today) {
    static const QRegularExpression lastDays(u"^LAST (\\d+) DAYS$"_s);
    static const QRegularExpression daysAgo(u"^(\\d+) DAYS (\\d+) DAYS AGO$"_s);
    if (const auto match = lastDays.match(name); match.hasMatch()) {
        const int span = match.captured(1).toInt();
        return Range{midnight(today.addDays(-span)), midnight(today)};
    }
    if (const auto match = daysAgo.match(name); match.hasMatch()) {
        const int span = match.captured(1).toInt();
        const int ago = match.captured(2).toInt();
        // Example "30 DAYS 3 DAYS AGO": from midnight 33 days back to midnight 3 days back.
        return Range{midnight(today.addDays(-span - ago)), midnight(today.addDays(-ago))};
    }
    return std::nullopt;
}

} // namespace

const QStringList& Names() {
    static const QStringList names = buildNames();
    return names;
}

std::optional<Range> RelativeDateRange(const QString& name, const OleDate& now) {
    QString key = name.toUpper();
    key.replace(u"QUARTER"_s, u"QUATER"_s);
    // Only listed names pass, so "LAST 8 DAYS" is refused here even though daysBack's pattern
    // would read it.
    if (!Names().contains(key))
        return std::nullopt;

    const QDate today = now.date();
    const QTime time = now.timeOfDay();
    const OleDate thisMinute = at(today, time.hour(), time.minute());
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate yearStart(today.year(), 1, 1);

    if (key == "LAST HOUR"_L1) {
        // At 14:37 the range is 13:00 to 14:00.
        const OleDate thisHour = at(today, time.hour(), 0);
        return Range{thisHour.addSeconds(-3600), thisHour};
    }
    if (key == "TODAY"_L1)
        return Range{midnight(today), thisMinute};
    if (key == "YESTERDAY"_L1)
        return Range{midnight(today.addDays(-1)), midnight(today)};
    if (key == "YESTERDAY AND TODAY"_L1)
        return Range{midnight(today.addDays(-1)), thisMinute};
    if (key == "LAST MONTH"_L1)
        return Range{midnight(monthStart.addMonths(-1)), midnight(monthStart)};
    if (key == "MONTH TO DATE"_L1)
        return Range{midnight(monthStart), midnight(today)};
    if (key == "LAST QUATER"_L1) {
        // In month 5, three months back is month 2, whose quarter starts in month 1; the end is
        // midnight on the last day of month 3.
        const QDate start = quarterStart(monthStart.addMonths(-3));
        return Range{midnight(start), midnight(start.addMonths(3).addDays(-1))};
    }
    if (key == "QUATER TO DATE"_L1)
        return Range{midnight(quarterStart(today)), midnight(today)};
    if (key == "LAST YEAR"_L1)
        return Range{midnight(yearStart.addYears(-1)), midnight(yearStart)};
    if (key == "YEAR TO DATE"_L1)
        return Range{midnight(yearStart), midnight(today)};
    if (key == "ALL"_L1)
        return Range{midnight(QDate(1970, 1, 1)), thisMinute};
    // Only the day-count names are left here, including "LAST 7 DAYS".
    return daysBack(key, today);
}

} // namespace DateShortcuts
