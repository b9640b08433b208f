#include "core/at/ReplyChecks.h"

#include "core/at/ModuleLine.h"

#include <QStringList>

namespace ulv {

namespace {

QStringList LinesOf(const QString& reply)
{
    QStringList lines;
    qsizetype from = 0;
    while (from <= reply.size()) {
        qsizetype end = from;
        while (end < reply.size() && reply[end] != '\r' && reply[end] != '\n')
            ++end;
        const QString line = reply.mid(from, end - from).trimmed();
        if (!line.isEmpty())
            lines << line;
        from = end + 1;
    }
    return lines;
}

} // namespace

bool HoldsErrorLine(const QString& reply, ResultFormat format)
{
    bool error = false;
    ForEachModuleLine(QStringView(reply), format, [&](const TextLine&, ModuleLine line) {
        error = IsErrorResult(line);
        return !error;
    });
    return error;
}

bool SimReadyReply(const QString& reply)
{
    int states = 0;
    bool ready = false;
    for (const QString& line : LinesOf(reply)) {
        const qsizetype at = line.indexOf(QLatin1String("+CPIN:"));
        if (at < 0)
            continue;
        // "+CPIN: READY+CPIN: SIM PIN" on one line holds two states too.
        states += int(line.count(QLatin1String("+CPIN:")));
        ready = line.mid(at + 6).trimmed() == QLatin1String("READY");
    }
    return states == 1 && ready;
}

bool IsImsi(const QString& text)
{
    if (text.size() < 6 || text.size() > 15)
        return false;
    for (const QChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace ulv
