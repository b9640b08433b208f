#include "core/text/ModuleCharset.h"

#include "core/at/ModuleLine.h"
#include "core/text/GsmAlphabet.h"

#include <cstdint>
#include <cstring>

namespace ulv {

namespace {

    // The first CR or LF in [p, stop), or null; eight bytes a step.
    const char* FindLineEnd(const char* p, const char* stop)
    {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kHighs = 0x8080808080808080u;
        while (stop - p >= 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            const std::uint64_t cr = v ^ (kOnes * '\r');
            const std::uint64_t lf = v ^ (kOnes * '\n');
            if (((cr - kOnes) & ~cr & kHighs) | ((lf - kOnes) & ~lf & kHighs))
                break;
            p += 8;
        }
        for (; p < stop; ++p)
            if (*p == '\r' || *p == '\n')
                return p;
        return nullptr;
    }

    // Longest received line that can be an answer of interest ("+CSCS: \"UCS2\"").
    constexpr qsizetype kLongestLine = 64;
    bool StartsWithNoCase(QByteArrayView text, const char* prefix)
    {
        const qsizetype n = qsizetype(std::strlen(prefix));
        return text.size() >= n && QByteArrayView(text.data(), n).compare(prefix, Qt::CaseInsensitive) == 0;
    }

    // The name of the set in a value: "GSM" in quotes, or bare up to ';' or the line's end.
    QByteArrayView SetName(QByteArrayView value)
    {
        value = value.trimmed();
        if (value.startsWith('"')) {
            const qsizetype close = value.indexOf('"', 1);
            return close < 0 ? QByteArrayView() : value.sliced(1, close - 1);
        }
        qsizetype end = 0;
        while (end < value.size() && value[end] != ';' && value[end] != '\r' && value[end] != '\n' && value[end] != ' ')
            ++end;
        return value.first(end);
    }

    // A code a command line cannot carry: NUL, backspace (S5), a line end, Ctrl-Z, Esc.
    bool BreaksCommandLine(char code)
    {
        return code == 0x00 || code == 0x08 || code == '\n' || code == '\r' || code == 0x1A || code == 0x1B;
    }

} // namespace

ModuleCharset ModuleCharsetFromName(QStringView name)
{
    name = name.trimmed();
    if (name.isEmpty())
        return ModuleCharset::Unknown;
    if (name.compare(QLatin1String("GSM"), Qt::CaseInsensitive) == 0)
        return ModuleCharset::Gsm;
    if (name.compare(QLatin1String("IRA"), Qt::CaseInsensitive) == 0)
        return ModuleCharset::Ira;
    if (name.compare(QLatin1String("UCS2"), Qt::CaseInsensitive) == 0)
        return ModuleCharset::Ucs2;
    if (name.compare(QLatin1String("HEX"), Qt::CaseInsensitive) == 0)
        return ModuleCharset::Hex;
    return ModuleCharset::Other;
}

QString ModuleCharsetName(ModuleCharset set)
{
    switch (set) {
    case ModuleCharset::Gsm:
        return QStringLiteral("GSM");
    case ModuleCharset::Ira:
        return QStringLiteral("IRA");
    case ModuleCharset::Ucs2:
        return QStringLiteral("UCS2");
    case ModuleCharset::Hex:
        return QStringLiteral("HEX");
    case ModuleCharset::Other:
        return QStringLiteral("other");
    case ModuleCharset::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString DecodeModuleText(QStringView wire, ModuleCharset set)
{
    if (set == ModuleCharset::Gsm)
        return DecodeGsmAlphabet(wire);
    return wire.toString();
}

FieldText EncodeFieldText(const QString& field, const QString& value, ModuleCharset set)
{
    FieldText out;
    out.text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c.unicode() < 0x80) {
            out.text.append(c);
            continue;
        }
        const qsizetype length = c.isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
        const QString character = value.mid(i, length);
        if (set == ModuleCharset::Gsm) {
            const GsmAlphabetText gsm = EncodeGsmAlphabet(character, false);
            if (gsm.Ok() && gsm.bytes.size() == 1 && !BreaksCommandLine(gsm.bytes[0])) {
                out.text.append(QChar(char16_t(uchar(gsm.bytes[0]))));
                continue;
            }
        }
        out.text.clear();
        out.refusal = set == ModuleCharset::Unknown
            ? QStringLiteral("\"%1\" cannot carry the character \"%2\": the module's character set is not known "
                             "(AT+CSCS)!")
                  .arg(field, character)
            : QStringLiteral("\"%1\" cannot carry the character \"%2\" in the module's character set %3!")
                  .arg(field, character, ModuleCharsetName(set));
        return out;
    }
    return out;
}

void ModuleCharsetTracker::Set(ModuleCharset set) { m_current = int(set); }

void ModuleCharsetTracker::Reset()
{
    m_current = int(ModuleCharset::Unknown);
    std::lock_guard g(m_lock);
    m_waiting.clear();
    m_line.clear();
    m_lineLong = false;
    m_sentLines.Clear();
}

void ModuleCharsetTracker::OnSent(QByteArrayView bytes)
{
    std::lock_guard g(m_lock);
    m_sentLines.Feed(bytes, [this](QByteArrayView line) { OnSentLine(line); });
}

void ModuleCharsetTracker::OnSentLine(QByteArrayView sent)
{
    // One entry per command line; the last setting in a line counts, as the
    // module runs a chained line in order.
    const QByteArrayView line = sent.trimmed();
    if (!StartsWithNoCase(line, "AT"))
        return;
    int set = -1;
    for (qsizetype i = 0; i + 6 <= line.size(); ++i) {
        if (line[i] != '+' || !StartsWithNoCase(line.sliced(i), "+CSCS="))
            continue;
        if (const QByteArrayView name = SetName(line.sliced(i + 6)); !name.isEmpty())
            set = int(ModuleCharsetFromName(QString::fromLatin1(name)));
    }
    m_waiting.push_back(set);
    if (m_waiting.size() > kMaxWaiting)
        m_waiting.pop_front();
}

void ModuleCharsetTracker::OnReceived(QByteArrayView chunk, ResultFormat format)
{
    std::lock_guard g(m_lock);
    // A line ends at CR or LF: a numeric result (ATV0) comes as "0<CR>" alone.
    // A line that lies whole in the chunk is judged in place: a flood of
    // text costs a scan, not a copy of every line.
    const char* const begin = chunk.data();
    const char* const stop = begin + chunk.size();
    const char* pos = begin;
    while (pos < stop) {
        const char* end = FindLineEnd(pos, stop);
        const qsizetype length = (end ? end : stop) - pos;
        if (!end) {
            // The line goes on in the next chunk.
            if (!m_lineLong && m_line.size() + length > kLongestLine) {
                m_lineLong = true;
                m_line.clear();
            } else if (!m_lineLong) {
                m_line.append(pos, length);
            }
            break;
        }
        if (m_line.isEmpty() && !m_lineLong) {
            if (length > 0 && length <= kLongestLine)
                OnLine(QByteArrayView(pos, length), format);
        } else if (!m_lineLong && m_line.size() + length <= kLongestLine) {
            m_line.append(pos, length);
            OnLine(m_line, format);
        }
        m_line.clear();
        m_lineLong = false;
        pos = end + 1;
    }
}

void ModuleCharsetTracker::OnLine(QByteArrayView line, ResultFormat format)
{
    line = line.trimmed();
    // Verbose final results, and numeric ones (however the module ends them)
    // while it speaks them; a dial's CONNECT or NO CARRIER ends its command
    // too, or every later OK would answer the command before its own.
    const ModuleLine kind = ClassifyModuleLine(line, LineEnding::None, format, true);
    const bool ok = kind == ModuleLine::Ok;
    const bool failed = IsFinalResult(kind) && !ok;
    if (ok || failed) {
        if (m_waiting.empty())
            return;
        const int set = m_waiting.front();
        m_waiting.pop_front();
        if (ok && set >= 0)
            m_current = set;
    } else if (StartsWithNoCase(line, "+CSCS:")) {
        const QByteArrayView value = line.sliced(6).trimmed();
        // The test form lists the sets in parentheses: not the one in use.
        if (!value.startsWith('('))
            if (const QByteArrayView name = SetName(value); !name.isEmpty())
                m_current = int(ModuleCharsetFromName(QString::fromLatin1(name)));
    }
}

} // namespace ulv
