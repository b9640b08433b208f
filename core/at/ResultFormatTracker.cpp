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
    const QByteArrayView line = commandLine.trimmed();
    if (line.size() < 2 || Upper(line[0]) != 'A' || Upper(line[1]) != 'T')
        return std::nullopt;
    std::optional<ResultFormat> format;
    for (qsizetype at = 2; at < line.size();) {
        const char c = Upper(line[at]);
        if (c == ' ' || c == ';') {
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
    m_current = int(ResultFormat::Verbose);
}

void ResultFormatTracker::OnSent(QByteArrayView bytes)
{
    std::lock_guard g(m_lock);
    m_lines.Feed(bytes, [this](QByteArrayView line) {
        if (const std::optional<ResultFormat> format = ResultFormatSetBy(line))
            m_current = int(*format);
    });
}

} // namespace ulv
