#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <deque>
#include <functional>

namespace ulv {

// The terminal log: every text the terminal shows, appended as shown, in a file
// named <logpath>/<prefix>_<YYYYMMDDhhmmss>.txt that rolls over to a new one when
// it would pass the size limit (a limit of 0 or below: never; users type 0 for
// "no limit", and the dialog reads an empty field as 0). tempfile_log.txt
// remembers the current name so
// the next run goes on in the same file when the prefix is unchanged.
//
// The file is kept open between texts and is only ever a regular file: a name
// taken by a FIFO, a device or a folder is refused at once (named, with the
// cause), never waited on. One thread uses an object at a time (the log's
// writer thread in the program).
class TerminalLogFile {
public:
    struct Settings {
        bool saveLog = true;
        QString logPath;  // empty: the data folder
        QString prefix = QStringLiteral("log");
        qint64 sizeLimit = 50000; // 0 or below: no roll-over
    };
    struct Hooks {
        std::function<Settings()> settings;
        std::function<QString()> readLastName;                // ReadLastLogName
        std::function<void(const QString&)> writeLastName;   // WriteLastLogName
        std::function<void(const QString&)> statusPane;      // the status bar's log pane
        std::function<void(const QString&)> messageBox;
        std::function<QDateTime()> now;                       // local time
        // Runs before each write to the disk (tests stall the disk here).
        std::function<void()> beforeWrite = {};
    };

    explicit TerminalLogFile(Hooks hooks) : m_hooks(std::move(hooks)) { }
    ~TerminalLogFile();
    TerminalLogFile(const TerminalLogFile&) = delete;
    TerminalLogFile& operator=(const TerminalLogFile&) = delete;

    // Picks or creates the file for the run (at start and after the system
    // parameters were saved). Does nothing while logging is off.
    void ChooseLogFile();
    // Appends one displayed text, rolling over first when the limit would be passed.
    // A line never straddles two files: a text that continues the current file's
    // open line puts that line's rest in the same file first (up to
    // kOpenLineSlack bytes past the limit: a line that never ends is cut there).
    // A roll-over takes a name no file has yet (a second one within a second
    // gets "-2", "-3" after its time); a text makes at most one new file.
    // A write that fails (a full disk) is reported once, in the status pane and a
    // box; the text not written is held (up to kMaxUnwritten bytes) and goes out
    // first with the next text that can be written; WriteLogFile({}) tries again.
    // While writes fail the file does not roll over: the one file waits for its
    // disk (a full disk would take an empty new file per text), and once it
    // takes writes again the held text goes on in it, after which the limit
    // holds as before.
    void WriteLogFile(const QByteArray& text);
    // A note that says `stands` bytes of terminal text are missing where it
    // stands: held or dropped, it counts as those bytes, not as its own length.
    void WriteNote(const QByteArray& note, qint64 stands);
    // Bytes of terminal text that failed writes keep out of the file (held or
    // dropped), each counted once: a note held or dropped counts the bytes it
    // names.
    qint64 Unwritten() const { return m_heldStands + m_dropped; }
    static constexpr qsizetype kOpenLineSlack = 64 * 1024;
    // True when `bytes` more would still go into the current file (no roll-over).
    bool Fits(qsizetype bytes) const;

    static constexpr qsizetype kMaxUnwritten = 1 << 20;
    // A write failed and nothing has been written since.
    bool Failing() const { return m_failing; }

    bool Ready() const { return m_bLogFileReady; }
    const QString& Path() const { return m_strLogFilePath; }
    // Logging was switched off for the run after a file could not be created.
    bool Disabled() const { return m_disabled; }

private:
    bool SaveLog() const;
    QString Folder(const Settings& s) const;
    void Adopt(const QString& path);
    // Takes fd (opened on path, or -1 with why) as the current file.
    void Adopt(const QString& path, int fd, const QString& why);
    // A name for the file a roll-over starts: none taken by a regular file.
    QString RollOverPath() const;
    // Size of the current file; -1 when none is open or it was deleted.
    qint64 FileSize() const;
    void Write(const QByteArray& text, qint64 stands, bool note);
    // Writes text (after any held text and the note of what was dropped).
    void Put(const QByteArray& text, qint64 stands, bool note);
    void Announce();
    void Hold(const QByteArray& text, qint64 stands, bool note);
    void ReportFailure(const QString& error);
    void CloseFile();

    Hooks m_hooks;
    bool m_bLogFileReady = false;
    QString m_strLogFilePath;
    int m_fd = -1; // the current file, open for appending
    bool m_lineOpen = false; // its last byte is no LF
    bool m_disabled = false;
    QString m_announced; // the path last shown in the pane and remembered
    bool m_failing = false;
    // What failed writes left, oldest first. A text piece stands for its own
    // bytes; a note piece for the bytes it names, until it is written whole.
    struct Held {
        QByteArray bytes;
        qint64 stands = 0;
        bool note = false;
    };
    std::deque<Held> m_held;
    qsizetype m_heldBytes = 0;
    qint64 m_heldStands = 0;
    qint64 m_dropped = 0; // bytes of terminal text that did not fit in m_held
};

} // namespace ulv
