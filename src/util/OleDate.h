#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

// A local date-time counted in fractional days from 1899-12-30 00:00 (the OLE automation date).
// For negative values the integer part is the day and the fraction's absolute value the time of
// day, so -1.25 is 1899-12-29 06:00.
class OleDate {
public:
    // Unscoped so that callers may write OleDate::Sql as well as OleDate::Format::Sql.
    enum Format {
        UsSlashed,    // 03/14/2026 15:04:05
        Config,       // 03-14-2026 15:04:05
        Sql,          // 2026-03-14 15:04:05
        Oracle12h,    // 14-Mar-2026 03:04:05 PM
        LogFileStamp, // 03_14_2026__15_04_05
        TimeOfDay,    // 15:04:05
        ShortDate,    // 3/14/2026
    };

    OleDate() = default;
    explicit OleDate(double days)
        : mDays(days) {}

    double days() const { return mDays; }

    static OleDate fromDateTime(const QDateTime& dateTime);
    static OleDate fromDate(const QDate& date);
    // The wall-clock reading itself, with no time-zone rule applied: a time that daylight saving
    // skips stays as it is. `msOfDay` runs from 0 to 86,399,999.
    static OleDate fromWallClock(const QDate& date, int msOfDay);
    static OleDate now();
    // A local time that falls into a daylight-saving gap comes out shifted forward by the gap.
    QDateTime toDateTime() const;
    // The wall-clock time of day, to the millisecond; no time-zone rule is applied.
    QTime timeOfDay() const;
    QDate date() const;

    OleDate datePart() const;
    OleDate roundedToSecond() const;
    // The whole second the value lies in: never later than the value itself.
    OleDate truncatedToSecond() const;
    // Calendar arithmetic: also correct for negative values, where adding to the raw number of
    // days would move the time of day backwards.
    OleDate addDays(double days) const;
    OleDate addSeconds(qint64 seconds) const;
    OleDate addMinutes(qint64 minutes) const;

    // Components of the value rounded to the nearest second, as the classic date functions give them.
    int hour() const;
    int minute() const;
    int second() const;

    QString format(Format format) const;
    static std::optional<OleDate> parse(const QString& text, Format format);
    // M/d/yyyy h:mm:ss AM/PM; only the date at midnight, only the time on the zero date.
    QString generalDate() const;

    // Chronological order; for values from the zero date on this is the order of days().
    friend std::partial_ordering operator<=>(const OleDate& a, const OleDate& b) {
        return a.linearDays() <=> b.linearDays();
    }
    friend bool operator==(const OleDate& a, const OleDate& b) { return a.linearDays() == b.linearDays(); }

private:
    static constexpr qint64 MsPerDay = 86400000;

    // Day number and milliseconds into that day, to the nearest millisecond.
    struct Parts {
        qint64 day = 0;
        qint64 msOfDay = 0;
    };

    Parts parts() const;
    static OleDate fromParts(qint64 day, qint64 msOfDay);
    static OleDate fromLinearMs(qint64 ms);
    qint64 linearMs() const;
    // Days on a continuous time line (day + time of day, whatever the sign).
    double linearDays() const;

    double mDays = 0.0;
};
