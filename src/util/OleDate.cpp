/*
 * Implements OleDate's conversions, arithmetic, formatting and parsing. Most operations go through
 * parts(), which clamps the stored double and splits it into a day number and milliseconds into
 * that day, or through linearMs(), which lays that split out on one continuous millisecond line;
 * results return through fromParts or fromLinearMs, which restore the sign convention for negative
 * values. Formatting rounds to the second, converts the date once into Fields and renders a layout
 * string letter by letter; parsing scans the same layouts back into Fields and checks their
 * ranges.
 */
#include "util/OleDate.h"

#include <QTime>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A constant, so dates built before main() already see it (1899-12-30 is Julian day 2415019).
constexpr QDate ZeroDate = QDate::fromJulianDay(2415019);
constexpr qint64 MsPerSecond = 1000;
constexpr qint64 MsPerMinute = 60 * MsPerSecond;
constexpr qint64 MsPerHour = 60 * MsPerMinute;
// Far beyond any date the system meets; keeps the millisecond arithmetic inside 64 bits.
constexpr double MaxDays = 1e10;

constexpr std::array<const char*, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Rounds the quotient toward minus infinity: floorDiv(-1, 1000) is -1, where plain division gives
// 0.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Layout letters: M month, D day, Y year, H hour 0-23, I hour 1-12, N minute, S second,
// b English month abbreviation, p AM/PM. A run of one digit letter means "one or two digits".
// Anything else stands for itself.
const char* layoutOf(OleDate::Format format) {
    switch (format) {
    case OleDate::Format::UsSlashed:
        return "MM/DD/YYYY HH:NN:SS";
    case OleDate::Format::Config:
        return "MM-DD-YYYY HH:NN:SS";
    case OleDate::Format::Sql:
        return "YYYY-MM-DD HH:NN:SS";
    case OleDate::Format::Oracle12h:
        return "DD-bbb-YYYY II:NN:SS pp";
    case OleDate::Format::LogFileStamp:
        return "MM_DD_YYYY__HH_NN_SS";
    case OleDate::Format::TimeOfDay:
        return "HH:NN:SS";
    case OleDate::Format::ShortDate:
        return "M/D/YYYY";
    }
    // Reached only by a value outside the listed enumerators; an empty layout renders as empty
    // text and parses only empty text, to the zero date.
    return "";
}

constexpr const char* GeneralDateLayout = "M/D/YYYY";
constexpr const char* GeneralTimeLayout = "I:NN:SS pp";

// The defaults, the zero date at midnight, stay for fields a layout omits, so "HH:NN:SS" parses to
// a time on 1899-12-30.
struct Fields {
    int year = ZeroDate.year();
    int month = ZeroDate.month();
    int day = ZeroDate.day();
    int hour = 0;
    int minute = 0;
    int second = 0;
};

Fields fieldsOf(const OleDate& rounded) {
    int year = 0, month = 0, day = 0;
    rounded.date().getDate(&year, &month, &day); // one calendar conversion, not three
    return {year, month, day, rounded.hour(), rounded.minute(), rounded.second()};
}

bool isFieldLetter(char c) {
    switch (c) {
    case 'M':
    case 'D':
    case 'Y':
    case 'H':
    case 'I':
    case 'N':
    case 'S':
    case 'b':
    case 'p':
        return true;
    default:
        return false;
    }
}

// Counts how often the character at `at` repeats; the terminating zero ends any run of letters.
qsizetype runLength(const char* layout, qsizetype at) {
    qsizetype end = at;
    while (layout[end] == layout[at])
        ++end;
    return end - at;
}

int numericField(const Fields& f, char letter) {
    switch (letter) {
    case 'M':
        return f.month;
    case 'D':
        return f.day;
    case 'Y':
        return f.year;
    case 'H':
        return f.hour;
    case 'I':
        // Hours 0 and 12 both show as 12: 00:30 reads 12:30 and 13:00 reads 1.
        return f.hour % 12 == 0 ? 12 : f.hour % 12;
    case 'N':
        return f.minute;
    case 'S':
        return f.second;
    }
    return 0;
}

// Characters of a rendered date, kept on the stack: several dates are formatted for every value
// written. A layout has at most 24 characters and 8 fields; a field takes at most 11 digits.
class RenderBuffer {
public:
    void put(char c) { mOut[mLength++] = char16_t(static_cast<unsigned char>(c)); }
    void put(const char* text) {
        while (*text != '\0')
            put(*text++);
    }
    // Zero-padded to the layout's width, like QString::number(value).rightJustified(width, '0').
    void putNumber(int value, qsizetype width) {
        // Twelve characters take any int, "-2147483648" having eleven.
        char digits[12];
        const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        for (qsizetype pad = width - (end - digits); pad > 0; --pad)
            put('0');
        for (const char* digit = digits; digit != end; ++digit)
            put(*digit);
    }
    QString text() const { return QString(reinterpret_cast<const QChar*>(mOut.data()), qsizetype(mLength)); }

private:
    std::array<char16_t, 128> mOut; // written before it is read
    std::size_t mLength = 0;
};

QString render(const Fields& f, const char* layout) {
    RenderBuffer out;
    for (qsizetype at = 0; layout[at] != '\0';) {
        const char letter = layout[at];
        if (!isFieldLetter(letter)) {
            out.put(letter);
            ++at;
            continue;
        }
        // A single letter means no padding: month 3 prints "3" under "M" and "03" under "MM";
        // padding never exceeds 4 digits.
        const qsizetype width = runLength(layout, at);
        at += width;
        if (letter == 'b')
            out.put(MonthNames[std::size_t(f.month - 1)]);
        else if (letter == 'p')
            out.put(f.hour < 12 ? "AM" : "PM");
        else
            out.putNumber(numericField(f, letter), std::min<qsizetype>(width, 4));
    }
    return out.text();
}

// Reads the fields a layout names; the others keep their defaults (zero date, midnight).
std::optional<Fields> scan(QStringView text, const char* layout) {
    Fields f;
    // Stays -1 unless an 'I' field is read; the AM/PM marker changes the hour only through it.
    int hour12 = -1;
    bool pm = false;
    qsizetype pos = 0;
    for (qsizetype at = 0; layout[at] != '\0';) {
        const char letter = layout[at];
        if (!isFieldLetter(letter)) {
            if (pos >= text.size() || text[pos] != QLatin1Char(letter))
                return std::nullopt;
            ++pos;
            ++at;
            continue;
        }
        const qsizetype width = runLength(layout, at);
        at += width;
        if (letter == 'b') {
            // mid clips at the end of the text, so a short tail fails the comparison instead of
            // reading past it.
            const QStringView name = text.mid(pos, 3);
            auto match = [&](const char* m) {
                return name.compare(QLatin1StringView(m), Qt::CaseInsensitive) == 0;
            };
            const auto found = std::find_if(MonthNames.begin(), MonthNames.end(), match);
            if (found == MonthNames.end())
                return std::nullopt;
            f.month = int(found - MonthNames.begin()) + 1;
            pos += 3;
            continue;
        }
        if (letter == 'p') {
            const QStringView marker = text.mid(pos, 2);
            pm = marker.compare("PM"_L1, Qt::CaseInsensitive) == 0;
            if (!pm && marker.compare("AM"_L1, Qt::CaseInsensitive) != 0)
                return std::nullopt;
            pos += 2;
            continue;
        }
        // A single letter takes one or two digits and a run demands exactly its width: "D" reads
        // "7" or "07", while "YYYY" rejects "26".
        const qsizetype maxDigits = width == 1 ? 2 : width;
        qsizetype digits = 0;
        int value = 0;
        // Only ASCII 0 to 9 count; other Unicode decimal digits end the field.
        while (digits < maxDigits && pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
            value = value * 10 + text[pos].digitValue();
            ++pos;
            ++digits;
        }
        if (digits == 0 || (width > 1 && digits != width))
            return std::nullopt;
        switch (letter) {
        case 'M':
            f.month = value;
            break;
        case 'D':
            f.day = value;
            break;
        case 'Y':
            f.year = value;
            break;
        case 'H':
            f.hour = value;
            break;
        case 'I':
            hour12 = value;
            break;
        case 'N':
            f.minute = value;
            break;
        case 'S':
            f.second = value;
            break;
        }
    }
    // Text left over after the layout makes the whole parse fail.
    if (pos != text.size())
        return std::nullopt;
    if (hour12 != -1) {
        if (hour12 < 1 || hour12 > 12)
            return std::nullopt;
        // 12 AM becomes hour 0 and 12 PM hour 12, since 12 % 12 is 0 and only PM adds 12.
        f.hour = hour12 % 12 + (pm ? 12 : 0);
    }
    // Ranges are checked once all fields are read, so "02/30/2026" fails here rather than while
    // scanning.
    if (!QDate(f.year, f.month, f.day).isValid() || f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    return f;
}

} // namespace

OleDate OleDate::fromDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid())
        return OleDate();
    // Converting to local time first makes the stored days the local wall-clock reading.
    const QDateTime local = dateTime.toLocalTime();
    return fromParts(ZeroDate.daysTo(local.date()), local.time().msecsSinceStartOfDay());
}

OleDate OleDate::fromDate(const QDate& date) {
    return date.isValid() ? fromParts(ZeroDate.daysTo(date), 0) : OleDate();
}

OleDate OleDate::fromWallClock(const QDate& date, int msOfDay) {
    if (!date.isValid() || msOfDay < 0 || msOfDay >= MsPerDay)
        return OleDate();
    return fromParts(ZeroDate.daysTo(date), msOfDay);
}

OleDate OleDate::now() {
    return fromDateTime(QDateTime::currentDateTime());
}

QDateTime OleDate::toDateTime() const {
    const Parts p = parts();
    const QDate date = ZeroDate.addDays(p.day);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(p.msOfDay));
    QDateTime local(date, time);
    if (local.isValid())
        return local;
    // Skipped by a daylight-saving change: read the wall-clock time with the offset in force
    // before the change, which moves it forward by the size of the gap.
    const int offsetBefore = QDateTime(date.addDays(-1), time).offsetFromUtc();
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetBefore).toLocalTime();
}

QTime OleDate::timeOfDay() const {
    return QTime::fromMSecsSinceStartOfDay(int(parts().msOfDay));
}

QDate OleDate::date() const {
    return ZeroDate.addDays(parts().day);
}

OleDate OleDate::datePart() const {
    return fromParts(parts().day, 0);
}

OleDate OleDate::roundedToSecond() const {
    // Adding half a second before flooring rounds halves up along the time line, so 10:00:00.500
    // becomes 10:00:01, for negative values too.
    return fromLinearMs(floorDiv(linearMs() + MsPerSecond / 2, MsPerSecond) * MsPerSecond);
}

OleDate OleDate::truncatedToSecond() const {
    return fromLinearMs(floorDiv(linearMs(), MsPerSecond) * MsPerSecond);
}

OleDate OleDate::addDays(double days) const {
    // Moves along the continuous line and converts back: -1.25 (06:00 on 1899-12-29) lies at
    // -0.75, plus 0.5 is -0.25, whose floor -1 gives -1 - 0.75 = -1.75, 18:00 on the same day.
    const double linear = linearDays() + days;
    const double day = std::floor(linear);
    return OleDate(day >= 0 ? linear : day - (linear - day));
}

OleDate OleDate::addSeconds(qint64 seconds) const {
    return fromLinearMs(linearMs() + seconds * MsPerSecond);
}

OleDate OleDate::addMinutes(qint64 minutes) const {
    return fromLinearMs(linearMs() + minutes * MsPerMinute);
}

int OleDate::hour() const {
    // Rounding first keeps the parts consistent: 10:59:59.6 reports hour 11, minute 0, second 0.
    return int(roundedToSecond().parts().msOfDay / MsPerHour);
}

int OleDate::minute() const {
    return int(roundedToSecond().parts().msOfDay % MsPerHour / MsPerMinute);
}

int OleDate::second() const {
    return int(roundedToSecond().parts().msOfDay % MsPerMinute / MsPerSecond);
}

QString OleDate::format(Format format) const {
    return render(fieldsOf(roundedToSecond()), layoutOf(format));
}

std::optional<OleDate> OleDate::parse(const QString& text, Format format) {
    const std::optional<Fields> f = scan(QStringView(text).trimmed(), layoutOf(format));
    if (!f)
        return std::nullopt;
    const qint64 ms = f->hour * MsPerHour + f->minute * MsPerMinute + f->second * MsPerSecond;
    return fromParts(ZeroDate.daysTo(QDate(f->year, f->month, f->day)), ms);
}

QString OleDate::generalDate() const {
    const OleDate rounded = roundedToSecond();
    const Parts p = rounded.parts();
    const Fields fields = fieldsOf(rounded);
    // So 0.5 prints "12:00:00 PM" and 1.0 prints "12/31/1899".
    if (p.day == 0)
        return render(fields, GeneralTimeLayout);
    if (p.msOfDay == 0)
        return render(fields, GeneralDateLayout);
    return render(fields, GeneralDateLayout) + u' ' + render(fields, GeneralTimeLayout);
}

OleDate::Parts OleDate::parts() const {
    // NaN and infinities read as the zero date.
    const double days = std::isfinite(mDays) ? std::clamp(mDays, -MaxDays, MaxDays) : 0.0;
    const double whole = std::trunc(days);
    // The fraction's absolute value is the time of day: -1.25 gives day -1 and 21,600,000 ms.
    Parts p{qint64(whole), std::llround(std::abs(days - whole) * double(MsPerDay))};
    // Rounding to the millisecond can reach a full day, as 0.9999999999 gives 86,400,000 ms, which
    // rolls into the next day.
    if (p.msOfDay >= MsPerDay) {
        ++p.day;
        p.msOfDay = 0;
    }
    return p;
}

OleDate OleDate::fromParts(qint64 day, qint64 msOfDay) {
    const double fraction = double(msOfDay) / double(MsPerDay);
    // Negative days subtract the fraction, so fromParts(-1, 21,600,000) is -1.25; day 0 counts as
    // positive, so times on the zero date stay positive.
    return OleDate(day >= 0 ? double(day) + fraction : double(day) - fraction);
}

OleDate OleDate::fromLinearMs(qint64 ms) {
    // Flooring puts times before the zero date on the right day: -1 ms is day -1 at 86,399,999 ms.
    const qint64 day = floorDiv(ms, MsPerDay);
    return fromParts(day, ms - day * MsPerDay);
}

qint64 OleDate::linearMs() const {
    const Parts p = parts();
    // Day -1 at 06:00 gives -86,400,000 + 21,600,000 = -64,800,000, a continuous count unlike the
    // stored -1.25.
    return p.day * MsPerDay + p.msOfDay;
}

double OleDate::linearDays() const {
    // Mirrors the fraction for negative values: -1.25 gives -1 + 0.25 = -0.75, a quarter day after
    // the start of day -1.
    if (mDays >= 0)
        return mDays;
    const double whole = std::trunc(mDays);
    return whole + (whole - mDays);
}
