#include "core/at/ModuleLine.h"

#include <array>

namespace ulv {

namespace {

// No line of the module's own that is told apart here is longer, save an
// error report with its text: a longer line is judged by its start alone.
constexpr qsizetype kLongestLine = 64;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

QByteArrayView Trimmed(QByteArrayView line)
{
    while (!line.isEmpty() && IsBlank(line.front()))
        line = line.sliced(1);
    while (!line.isEmpty() && IsBlank(line.back()))
        line.chop(1);
    return line;
}

// "+CME ERROR" and the like, then nothing, or ':' or a blank and the report.
bool StartsReport(QByteArrayView line, QByteArrayView head)
{
    return line.startsWith(head) && (line.size() == head.size() || line[head.size()] == ':' || line[head.size()] == ' ');
}

bool SameNoCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 32) : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? char(b[i] - 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

bool AllDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// '+JIURC: "<what>",<id>[,<count>]'.
ModuleLine IpNotice(QByteArrayView line)
{
    line = Trimmed(line.sliced(7));
    if (!line.startsWith('"'))
        return ModuleLine::Other;
    const qsizetype close = line.indexOf('"', 1);
    if (close < 0 || close + 1 >= line.size() || line[close + 1] != ',')
        return ModuleLine::Other;
    const QByteArrayView what = line.sliced(1, close - 1);
    const QByteArrayView id = Trimmed(line.sliced(close + 2));
    if (!AllDigits(id))
        return ModuleLine::Other; // a push's header has a count after the id
    if (SameNoCase(what, "closed"))
        return ModuleLine::UmtsClosed;
    if (SameNoCase(what, "PDPdeact"))
        return ModuleLine::UmtsDeactivated;
    if (SameNoCase(what, "recv"))
        return ModuleLine::UmtsDataWaiting;
    return ModuleLine::Other;
}

ModuleLine Classify(QByteArrayView line, LineEnding ending, bool cut, ResultFormat format, bool numericOnAnyLine)
{
    line = Trimmed(line);
    if (line.isEmpty())
        return ModuleLine::Other;
    if (StartsReport(line, "+CME ERROR") || StartsReport(line, "+CMS ERROR"))
        return ModuleLine::Error;
    if (cut)
        return ModuleLine::Other;
    if (line.size() == 1 && line[0] >= '0' && line[0] <= '9') {
        if (format != ResultFormat::Numeric || (ending != LineEnding::Cr && !numericOnAnyLine))
            return ModuleLine::Other;
        switch (line[0]) {
        case '0': return ModuleLine::Ok;
        case '1': return ModuleLine::Connect;
        case '4': return ModuleLine::Error;
        case '3':
        case '6':
        case '7':
        case '8': return ModuleLine::CallEnded;
        case '2': return ModuleLine::Ring;
        default: return ModuleLine::Other; // 5 and 9 name nothing here
        }
    }
    if (line == "OK")
        return ModuleLine::Ok;
    if (line == "ERROR")
        return ModuleLine::Error;
    if (line == "CONNECT" || line.startsWith("CONNECT "))
        return ModuleLine::Connect;
    if (line == "NO CARRIER" || line == "BUSY" || line == "NO ANSWER" || line == "NO DIALTONE")
        return ModuleLine::CallEnded;
    if (line == "RING" || line.startsWith("+CRING:"))
        return ModuleLine::Ring;
    if (line == "CLOSED")
        return ModuleLine::GsmClosed;
    if (line.startsWith("+JIURC:"))
        return IpNotice(line);
    return ModuleLine::Other;
}

template <class Text>
TextLine FindLine(Text text, qsizetype from)
{
    TextLine out;
    out.start = from;
    for (qsizetype i = from; i < text.size(); ++i) {
        const auto c = text[i];
        if (c == '\n') {
            out.length = i - from;
            if (out.length > 0 && text[i - 1] == '\r')
                --out.length;
            out.next = i + 1;
            out.ending = LineEnding::Lf;
            return out;
        }
        if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
            out.length = i - from;
            out.next = i + 1;
            out.ending = LineEnding::Cr;
            return out;
        }
    }
    out.length = text.size() - from;
    out.next = text.size();
    return out;
}

} // namespace

ModuleLine ClassifyModuleLine(QByteArrayView line, LineEnding ending, ResultFormat format, bool numericOnAnyLine)
{
    return Classify(line, ending, false, format, numericOnAnyLine);
}

ModuleLine ClassifyModuleLine(QStringView line, LineEnding ending, ResultFormat format)
{
    // Only ASCII lines are the module's; a longer line is judged by its start.
    line = line.trimmed();
    const bool cut = line.size() > kLongestLine;
    std::array<char, kLongestLine> bytes {};
    const qsizetype n = cut ? 16 : line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = line[i].unicode();
        bytes[size_t(i)] = c < 0x80 ? char(c) : '\x01';
    }
    return Classify(QByteArrayView(bytes.data(), n), ending, cut, format, false);
}

bool IsFinalResult(ModuleLine line)
{
    return line == ModuleLine::Ok || line == ModuleLine::Error || line == ModuleLine::Connect
        || line == ModuleLine::CallEnded;
}

bool IsErrorResult(ModuleLine line)
{
    return line == ModuleLine::Error;
}

bool IsConnectionNotice(ModuleLine line, int moduleType)
{
    if (moduleType == 0)
        return line == ModuleLine::GsmClosed;
    return line == ModuleLine::UmtsClosed || line == ModuleLine::UmtsDeactivated
        || line == ModuleLine::UmtsDataWaiting;
}

TextLine LineAt(QByteArrayView text, qsizetype from)
{
    return FindLine(text, from);
}

TextLine LineAt(QStringView text, qsizetype from)
{
    return FindLine(text, from);
}

} // namespace ulv
