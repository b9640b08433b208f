/*
 * Builds the bracketed millisecond stamps for log and terminal lines, the plain digit stamp for
 * log-file names, and the readable form of a 14-digit service-centre stamp. Each stamp without an
 * explicit time uses the current local time. FormatSmsTimestamp first asks SmsTimestampFault for a
 * bad field and only decodes the stamp once every field passes.
 */
#include "core/text/TimeStamp.h"

#include <cstdio>

namespace ulv {

namespace {

// snprintf's %d never uses the locale's digit grouping.
QString Format(const QDateTime& when, const char* suffix)
{
    const QDate d = when.date();
    const QTime t = when.time();
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "[%04d-%02d-%02d %02d:%02d:%02d:%03d%s] ", d.year(), d.month(),
        d.day(), t.hour(), t.minute(), t.second(), t.msec(), suffix);
    // A negative snprintf result gives an empty string, and a longer one is clamped to the
    // characters that fit in buf.
    return QString::fromLatin1(buf, n < 0 ? 0 : qMin(n, int(sizeof buf) - 1));
}

} // namespace

QString MakeTimeStamp(const QDateTime& when)
{
    return Format(when, "");
}

QString MakeTimeStamp()
{
    return MakeTimeStamp(QDateTime::currentDateTime());
}

QString MakeSendRecvTimeStamp(int direction, const QDateTime& when)
{
    if (direction == 0)
        return Format(when, "_S:");
    if (direction == 1)
        return Format(when, "_R:");
    // A direction other than 0 or 1 yields an empty string, not a stamp without a suffix.
    return {};
}

QString MakeSendRecvTimeStamp(int direction)
{
    return MakeSendRecvTimeStamp(direction, QDateTime::currentDateTime());
}

QString MakeFileTimeStamp(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    char buf[32];
    const int n = std::snprintf(
        buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    return QString::fromLatin1(buf, n < 0 ? 0 : qMin(n, int(sizeof buf) - 1));
}

QString MakeFileTimeStamp()
{
    return MakeFileTimeStamp(QDateTime::currentDateTime());
}

namespace {

int DecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
}

// The zone's first digit: its bit 3 is the sign, the rest the tens of quarter hours.
int ZoneFirstDigit(QChar c)
{
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return DecimalDigit(c);
}

// Which field of a 14-digit service-centre stamp is no part of a time; empty
// when every field is. The widest real zone is 14 hours (56 quarter hours).
QString SmsTimestampFault(const QString& s)
{
    // The fields are checked in order: year, month, day, hour, minute, second, zone. The first one
    // outside its bounds is named with its two characters.
    static const char* const kNames[] = {"year", "month", "day", "hour", "minute", "second", "time zone"};
    static const int kMin[] = {0, 1, 1, 0, 0, 0, 0};
    static const int kMax[] = {99, 12, 31, 23, 59, 59, 56};
    int value[7];
    for (int i = 0; i < 7; ++i) {
        int tens = DecimalDigit(s[2 * i]);
        if (i == 6) {
            const int first = ZoneFirstDigit(s[12]);
            // Only the low three bits are the zone's tens. "A1" gives first = 10, tens 2, so 21
            // quarter hours, and the set bit 3 is the sign.
            tens = first < 0 ? -1 : first & 7;
        }
        const int units = DecimalDigit(s[2 * i + 1]);
        // A non-decimal digit makes the value -1, which is below every minimum and so is reported
        // for that field.
        value[i] = tens < 0 || units < 0 ? -1 : tens * 10 + units;
        if (value[i] < kMin[i] || value[i] > kMax[i])
            return QStringLiteral("%1 %2").arg(QLatin1String(kNames[i]), s.mid(2 * i, 2));
    }
    // The fields can each be in range and still form no date, as February 30 does. That case
    // reports "day 30 of month 02".
    if (!QDate(2000 + value[0], value[1], value[2]).isValid())
        return QStringLiteral("day %1 of month %2").arg(s.mid(4, 2), s.mid(2, 2));
    return {};
}

} // namespace

QString FormatSmsTimestamp(const QString& s)
{
    // SmsTimestampFault indexes up to s[13], so only exactly 14 characters are checked; any other
    // string is returned as given.
    if (s.size() != 14)
        return s;
    const QString fault = SmsTimestampFault(s);
    if (!fault.isEmpty())
        return QStringLiteral("Invalid time stamp (%1): %2").arg(fault, s);
    const int zoneFirst = ZoneFirstDigit(s[12]);
    const QString zone = QString(QChar(u'0' + (zoneFirst & 7))) + s[13];
    // "240315123000A1" becomes "2024/03/15  12:30:00-21", because bit 3 of 'A' turns the sign to
    // '-'.
    return "20" + s.mid(0, 2) + "/" + s.mid(2, 2) + "/" + s.mid(4, 2) + "  " + s.mid(6, 2) + ":" + s.mid(8, 2) + ":"
        + s.mid(10, 2) + (zoneFirst & 8 ? "-" : "+") + zone;
}

} // namespace ulv
