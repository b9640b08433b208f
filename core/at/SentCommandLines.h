#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace ulv {

// Gathers the command lines sent to the module from the pieces they go out
// in: the terminal sends a typed command a key at a time, and a backspace
// takes back the key before it, as the module edits its own line; Ctrl-Z or
// ESC (what ends a message text) leaves nothing of the line before. Each line
// is handed on when its CR or LF goes. A line longer than any command is
// dropped whole: it holds no command that counts.
// Two commands need no CR and go out glued to the next line: "A/" runs the
// last command line again at once (it is handed on again), and the escape
// "+++" is no part of the command line typed after it.
class SentCommandLines {
public:
    static constexpr qsizetype kLongestCommand = 4096;

    // fn(line) for every line the bytes end.
    template <class Fn>
    void Feed(QByteArrayView bytes, Fn fn)
    {
        for (const char c : bytes) {
            if (c == '\r' || c == '\n') {
                if (!m_long) {
                    fn(QByteArrayView(m_line));
                    if (IsCommandLine(m_line))
                        m_last = m_line;
                }
                m_line.clear();
                m_long = false;
            } else if (c == '\b') {
                m_line.chop(1);
            } else if (c == '\x1a' || c == '\x1b') {
                // Ctrl-Z or ESC ends or leaves a message prompt: it is no
                // part of the command line typed after it.
                m_line.clear();
                m_long = false;
            } else if (!m_long) {
                if (m_line.size() >= kLongestCommand) {
                    m_long = true;
                    m_line.clear();
                } else {
                    m_line.append(c);
                    if (m_line.size() == 2 && (m_line == "A/" || m_line == "a/")) {
                        m_line.clear();
                        fn(QByteArrayView(m_last));
                    } else if (m_line == "+++") {
                        m_line.clear();
                    }
                }
            }
        }
    }
    // A new port: nothing is remembered.
    void Clear()
    {
        ClearLine();
        m_last.clear();
    }
    // What was sent of the current line is no command (a message text).
    void ClearLine()
    {
        m_line.clear();
        m_long = false;
    }

private:
    // What the module keeps for "A/": a line it runs, "AT" leading it.
    static bool IsCommandLine(QByteArrayView line)
    {
        line = line.trimmed();
        return line.size() >= 2 && (line[0] == 'A' || line[0] == 'a') && (line[1] == 'T' || line[1] == 't');
    }

    QByteArray m_line;
    QByteArray m_last; // the last command line, run again by "A/"
    bool m_long = false;
};

} // namespace ulv
