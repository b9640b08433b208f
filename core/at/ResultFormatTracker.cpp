#include "core/at/ResultFormatTracker.h"

#include <algorithm>

namespace ulv {

namespace {

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    c = Upper(c);
    return c >= 'A' && c <= 'Z';
}

// The number at `at` (moved past it); -1 when none stands there.
int NumberAt(QByteArrayView line, qsizetype& at)
{
    int n = -1;
    for (; at < line.size() && IsDigit(line[at]); ++at)
        n = std::min((n < 0 ? 0 : n) * 10 + (line[at] - '0'), 1000000);
    return n;
}

} // namespace

std::optional<ResultFormat> ResultFormatSetBy(QByteArrayView commandLine)
{
    const QByteArrayView typed = commandLine.trimmed();
    if (typed.size() < 2 || Upper(typed[0]) != 'A' || Upper(typed[1]) != 'T')
        return std::nullopt;
    QByteArray compact;
    compact.reserve(typed.size());
    bool inQuotes = false;
    for (const char c : typed) {
        if (c == '"')
            inQuotes = !inQuotes;
        if (c != ' ' || inQuotes)
            compact.append(c);
    }
    const QByteArrayView line(compact);
    std::optional<ResultFormat> format;
    for (qsizetype at = 2; at < line.size();) {
        const char c = Upper(line[at]);
        if (c == ';') {
            ++at;
            continue;
        }
        // The dial string runs to the line's end, letters and all.
        if (c == 'D')
            break;
        const bool prefixed = c == '&' || c == '\\';
        if (!IsLetter(c) && !prefixed) {
            // An extended command ("+CMEE=2", a maker's "$..."): its value,
            // quoted strings and all, runs to the next ';'.
            bool quoted = false;
            for (; at < line.size() && (quoted || line[at] != ';'); ++at)
                if (line[at] == '"')
                    quoted = !quoted;
            continue;
        }
        // The command's name: a letter, or '&' or '\\' and a letter.
        char prefix = 0;
        if (prefixed) {
            if (++at >= line.size() || !IsLetter(line[at]))
                continue;
            prefix = c;
        }
        const char letter = Upper(line[at++]);
        if (at < line.size() && letter == 'S' && !prefix)
            NumberAt(line, at); // S<n>? and S<n>=<value>
        // A read form or a value set changes no result format.
        if (at < line.size() && line[at] == '?') {
            ++at;
            continue;
        }
        if (at < line.size() && line[at] == '=') {
            ++at;
            NumberAt(line, at);
            continue;
        }
        const int value = NumberAt(line, at);
        if (!prefix && letter == 'V') {
            if (value <= 0)
                format = ResultFormat::Numeric;
            else if (value == 1)
                format = ResultFormat::Verbose;
        } else if ((!prefix && letter == 'Z') || (prefix == '&' && letter == 'F')) {
            format = ResultFormat::Verbose;
        }
    }
    return format;
}

void ResultFormatTracker::Reset()
{
    std::lock_guard g(m_lock);
    m_lines.Clear();
    m_inText = false;
    m_received.Clear();
    m_promptTaken = false;
    m_current = int(ResultFormat::Verbose);
}

void ResultFormatTracker::OnSent(QByteArrayView bytes)
{
    std::lock_guard g(m_lock);
    if (m_inText) {
        // "At every level" in a message is no ATV0.
        qsizetype end = 0;
        while (end < bytes.size() && bytes[end] != '\x1a' && bytes[end] != '\x1b')
            ++end;
        if (end == bytes.size())
            return;
        m_inText = false;
        bytes = bytes.sliced(end + 1);
    }
    m_lines.Feed(bytes, [this](QByteArrayView line) {
        if (const std::optional<ResultFormat> format = ResultFormatSetBy(line))
            m_current = int(*format);
    });
}

void ResultFormatTracker::OnReceived(QByteArrayView chunk)
{
    std::lock_guard g(m_lock);
    m_received.Feed(chunk, [this](QByteArrayView line, LineEnding ending) { OnReceivedLine(line, ending); });
    // The prompt ends no line: it is seen as it comes.
    TakePrompt(m_received.Pending());
}

void ResultFormatTracker::TakePrompt(QByteArrayView line)
{
    // Once per line: the text's echo follows the prompt on its line. What was
    // sent of a line before the prompt is the start of the text.
    if (!m_promptTaken && line.startsWith('>') && (line.size() == 1 || line[1] == ' ')) {
        m_promptTaken = true;
        m_inText = true;
        m_lines.ClearLine();
    }
}

void ResultFormatTracker::OnReceivedLine(QByteArrayView line, LineEnding ending)
{
    TakePrompt(line);
    m_promptTaken = false;
    if (!m_inText)
        return;
    // A result that ends the prompt stands after it on its line under ATV0
    // ("> 4" and a lone CR); the echo of a text line "4" ends with CR LF.
    if (line.startsWith('>'))
        line = line.sliced(1);
    if (IsFinalResult(ClassifyModuleLine(line, ending, Current())))
        m_inText = false;
}

} // namespace ulv
