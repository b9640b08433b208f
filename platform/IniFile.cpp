/*
 * Reads an INI file into memory line by line and keeps each line's raw bytes, so Save writes back
 * the lines nobody changed byte for byte, each ending in CRLF. Load splits the file into a
 * preamble and sections, each a header with its lines, and a line's key and value come from its
 * first '='. Lookups match section and key names regardless of case and take the first match. The
 * free Ini* functions each load the file afresh under one process-wide mutex. A file that could
 * not be read is marked unreadable and is never saved over.
 */
#include "platform/IniFile.h"

#include "platform/AnsiText.h"
#include "platform/Gui.h"
#include "platform/MessageBox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <climits>
#include <mutex>
#include <set>

namespace ulv {

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

template <class Text>
Text Unquote(Text v)
{
    v = v.trimmed();
    // Quotes are stripped only as a pair around the trimmed value: "x" in quotes gives x, while a
    // lone leading quote stays.
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
        v = v.mid(1, v.size() - 2);
    return v;
}

std::mutex& FileLock()
{
    static std::mutex m;
    return m;
}

// Said once for each version of a file: the one-shot calls read a file again
// and again. Queued, never waited for: a reader may hold the file lock that
// the user-interface thread waits on.
void ReportRefused(const QString& path, const QString& text)
{
    static std::mutex lock;
    static std::set<QString> told;
    const QFileInfo info(path);
    // The key joins the path, size and modification time, so a file is reported again only after
    // its size or time changes.
    const QString version = QStringLiteral("%1|%2|%3")
                                .arg(path)
                                .arg(info.size())
                                .arg(info.lastModified().toMSecsSinceEpoch());
    {
        std::lock_guard g(lock);
        // The check and the insert happen under one lock, so two threads reading the same file do
        // not both show the box.
        if (!told.insert(version).second)
            return;
    }
    Gui::Post([text] { ShowMessageBox(text, MB_ICONWARNING); });
}

} // namespace

// Skips leading blanks, takes an optional sign, then reads digits up to the first other character:
// " -12abc" gives -12, "abc" gives def.
int ParseLeadingInt(const QString& text, int def)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool neg = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        neg = text[i] == '-';
        ++i;
    }
    // isDigit also accepts digits outside ASCII, which the unicode() test turns away, so only '0'
    // to '9' can start a number.
    if (i >= n || !text[i].isDigit() || text[i].unicode() > '9')
        return def;
    long long v = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i].unicode() - '0');
        // The magnitude is capped at INT_MAX + 1, so more digits cannot overflow, and a negative
        // number can still reach INT_MIN exactly: "-2147483648" gives INT_MIN, "99999999999" gives
        // INT_MAX.
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (neg)
        return static_cast<int>(-v < INT_MIN ? INT_MIN : -v);
    return static_cast<int>(v > INT_MAX ? INT_MAX : v);
}

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
    // An empty path gives an empty object without touching the disk.
    if (!m_path.isEmpty())
        Load();
}

IniFile::Line IniFile::MakeLine(QByteArray raw)
{
    Line line{AnsiToString(raw), {}, {}, std::move(raw)};
    // A comment line (trimmed text starting with ';') keeps an empty key, and so does a line with
    // no '=' or with '=' first. Every lookup skips lines with an empty key.
    if (!line.text.trimmed().startsWith(';')) {
        const int eq = line.text.indexOf('=');
        if (eq > 0) {
            line.key = line.text.left(eq).trimmed();
            line.value = line.text.mid(eq + 1);
        }
    }
    return line;
}

bool IniFile::Load()
{
    // Each load starts from empty, so a reload replaces what was held and never merges with it.
    m_preamble.clear();
    m_sections.clear();
    m_unreadable = false;
    // Opening a FIFO would wait for a writer; a folder or a device holds no settings.
    if (const QFileInfo info(m_path); info.exists() && !info.isFile()) {
        m_unreadable = true;
        return false;
    }
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        // A file that exists but will not open is marked unreadable and so kept from Save. A
        // missing one is not, so Save may create it.
        m_unreadable = QFileInfo::exists(m_path);
        return false;
    }
    // Nothing the program writes comes near this: reading it would cost
    // seconds and hundreds of megabytes at every start for no setting.
    if (f.size() > kMaxFileBytes) {
        m_unreadable = true;
        ReportRefused(m_path, QStringLiteral("The settings file %1 is larger than any this program writes (%2 bytes)! "
                                             "It is neither read nor written: its settings keep their defaults.")
                                  .arg(QDir::toNativeSeparators(m_path))
                                  .arg(f.size()));
        return false;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_preamble.clear();
        m_unreadable = true;
        return false;
    }
    // Splitting on '\n' and then dropping a trailing '\r' reads LF and CRLF files alike.
    const QList<QByteArray> rows = data.split('\n');
    for (int r = 0; r < rows.size(); ++r) {
        QByteArray raw = rows[r];
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A file that ends in a line end gives split a last empty element that is no line: "a\n"
        // gives "a" and "", and only "a" is kept.
        if (r == rows.size() - 1 && raw.isEmpty())
            break; // the file's last line end
        if (raw.size() > kMaxLineBytes) {
            // Not a setting of ours: its value is not taken, but the line is
            // written back as it was.
            ReportRefused(m_path, QStringLiteral("The settings file %1 holds a line longer than any this program "
                                                 "writes (line %2, %3 bytes)! Its value is not used; the other "
                                                 "settings are read.")
                                      .arg(QDir::toNativeSeparators(m_path))
                                      .arg(r + 1)
                                      .arg(raw.size()));
            // Its text and key stay empty, so no lookup finds it; Save writes only its raw bytes
            // back.
            Line kept{{}, {}, {}, std::move(raw)};
            if (m_sections.empty())
                m_preamble.push_back(std::move(kept));
            else
                m_sections.back().lines.push_back(std::move(kept));
            continue;
        }
        Line line = MakeLine(std::move(raw));
        const QString t = line.text.trimmed();
        if (t.startsWith('[')) {
            const int close = t.indexOf(']');
            // The name comes from the trimmed text between '[' and the first ']': "[ Name ]" names
            // the section "Name". A '[' line with no ']' falls through and is kept as an ordinary
            // line.
            if (close > 0) {
                m_sections.push_back({t.mid(1, close - 1).trimmed(), line.raw, {}});
                continue;
            }
        }
        if (m_sections.empty())
            m_preamble.push_back(std::move(line));
        else
            m_sections.back().lines.push_back(std::move(line));
    }
    return true;
}

void IniFile::Clear()
{
    m_preamble.clear();
    m_sections.clear();
    m_unreadable = false;
}

bool IniFile::Save() const
{
    // Cleared first, so m_saveError speaks only of this call.
    m_saveError.clear();
    QString error;
    if (m_unreadable) {
        error = QStringLiteral("it could not be read, so writing would lose what it holds");
    } else {
        QByteArray out;
        // Every line, the last one included, ends in CRLF, whatever line ends the file had before.
        auto put = [&out](const QByteArray& line) {
            out += line;
            out += "\r\n";
        };
        for (const Line& l : m_preamble)
            put(l.raw);
        for (const Section& s : m_sections) {
            put(s.header);
            for (const Line& l : s.lines)
                put(l.raw);
        }
        // QSaveFile renames over the old file in commit() even when the flush
        // inside it failed (a full disk): write and flush here, checking each, and
        // give the new file up unless every byte of it got out.
        QSaveFile f(m_path);
        if (!f.open(QIODevice::WriteOnly)) {
            error = f.errorString();
        } else if (f.write(out) != out.size() || !f.flush()) {
            error = f.errorString();
            // cancelWriting drops the new file, so the old one stays as it was.
            f.cancelWriting();
        } else if (!f.commit()) {
            error = f.errorString();
        }
    }
    if (error.isEmpty())
        return true;
    m_saveError = error;
    // A failed save both sets m_saveError and shows the user an error box.
    ShowMessageBox(QStringLiteral("Cannot write the file %1 (%2)! It keeps what it held before.")
                       .arg(QDir::toNativeSeparators(m_path), error),
        MB_ICONERROR);
    return false;
}

IniFile::Section* IniFile::FindSection(const QString& name)
{
    for (Section& s : m_sections)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const QString& name) const
{
    // The const form reuses the non-const search, which changes nothing.
    return const_cast<IniFile*>(this)->FindSection(name);
}

bool IniFile::HasSection(const QString& section) const
{
    return FindSection(section) != nullptr;
}

bool IniFile::HasKey(const QString& section, const QString& key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return false;
    for (const Line& l : s->lines)
        if (!l.key.isEmpty() && SameName(l.key, key))
            return true;
    return false;
}

QString IniFile::GetString(const QString& section, const QString& key, const QString& def) const
{
    const Section* s = FindSection(section);
    if (!s)
        return def;
    for (const Line& l : s->lines)
        if (!l.key.isEmpty() && SameName(l.key, key))
            return Unquote(l.value);
    return def;
}

QByteArray IniFile::GetBytes(const QString& section, const QString& key, const QString& def) const
{
    const Section* s = FindSection(section);
    if (s) {
        for (const Line& l : s->lines) {
            if (l.key.isEmpty() || !SameName(l.key, key))
                continue;
            const QString text = Unquote(l.value);
            // The value is also taken as bytes after the first '=' and unquoted as bytes, so bytes
            // that are not valid UTF-8 come back exactly as the file holds them.
            const QByteArray bytes = Unquote(l.raw.mid(l.raw.indexOf('=') + 1));
            // Text trimming also takes Unicode blanks a stray byte may stand for:
            // the bytes then are those of the text.
            return AnsiToString(bytes) == text ? bytes : text.toUtf8();
        }
    }
    // With no such key, def comes back in its UTF-8 form.
    return def.toUtf8();
}

int IniFile::GetInt(const QString& section, const QString& key, int def) const
{
    // A key that is present but holds no number gives 0, not def: "x=abc" reads as 0.
    if (!HasKey(section, key))
        return def;
    return ParseLeadingInt(GetString(section, key), 0);
}

IniFile::Section& IniFile::SectionFor(const QString& name)
{
    if (Section* s = FindSection(name))
        return *s;
    // A new section goes at the end of the file, with a header built from the name as given.
    m_sections.push_back({name, ("[" + name + "]").toUtf8(), {}});
    return m_sections.back();
}

void IniFile::SetString(const QString& section, const QString& key, const QString& value)
{
    // The comparison is with the value exactly as it follows '=', spaces and quotes included. For
    // "a= 5", setting "5" still rewrites the line as "a=5".
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty() && SameName(l.key, key) && l.value == value)
                return; // unchanged: its bytes stay as they are
    SetBytes(section, key, value.toUtf8());
}

void IniFile::SetBytes(const QString& section, const QString& key, const QByteArray& value)
{
    Section& s = SectionFor(section);
    // The rebuilt line carries the key as given, so the key's case in the file follows the last
    // call.
    Line line = MakeLine(key.toUtf8() + '=' + value);
    line.key = key;
    for (Line& l : s.lines) {
        if (!l.key.isEmpty() && SameName(l.key, key)) {
            // Only the first matching line is replaced; any duplicates below it stay.
            l = std::move(line);
            return;
        }
    }
    // New keys go after the last key of the section, before trailing blank lines.
    auto pos = s.lines.end();
    while (pos != s.lines.begin() && std::prev(pos)->text.trimmed().isEmpty())
        --pos;
    s.lines.insert(pos, std::move(line));
}

void IniFile::SetInt(const QString& section, const QString& key, int value)
{
    SetString(section, key, QString::number(value));
}

bool IniFile::RemoveKey(const QString& section, const QString& key)
{
    Section* s = FindSection(section);
    if (!s)
        return false;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (!it->key.isEmpty() && SameName(it->key, key)) {
            // Only the first matching line goes, so a duplicate key below it becomes the one that
            // is read.
            s->lines.erase(it);
            return true;
        }
    }
    return false;
}

bool IniFile::RemoveSection(const QString& section)
{
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if (SameName(it->name, section)) {
            // Only the first section of that name goes, with its header and all its lines.
            m_sections.erase(it);
            return true;
        }
    }
    return false;
}

QStringList IniFile::Sections() const
{
    QStringList names;
    for (const Section& s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::Keys(const QString& section) const
{
    QStringList keys;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                keys << l.key;
    return keys;
}

QString IniGetString(const QString& path, const QString& section, const QString& key, const QString& def)
{
    std::lock_guard<std::mutex> guard(FileLock());
    // Each one-shot read loads and parses the whole file again under the lock; nothing is cached.
    return IniFile(path).GetString(section, key, def);
}

int IniGetInt(const QString& path, const QString& section, const QString& key, int def)
{
    std::lock_guard<std::mutex> guard(FileLock());
    return IniFile(path).GetInt(section, key, def);
}

bool IniWriteString(const QString& path, const QString& section, const QString& key, const QString& value)
{
    std::lock_guard<std::mutex> guard(FileLock());
    // Load, change and save happen under one hold of the lock, so two writers in this process do
    // not lose each other's change.
    IniFile ini(path);
    ini.SetString(section, key, value);
    return ini.Save();
}

bool IniWriteInt(const QString& path, const QString& section, const QString& key, int value)
{
    // Goes through IniWriteString, which takes the lock once.
    return IniWriteString(path, section, key, QString::number(value));
}

bool IniDeleteKey(const QString& path, const QString& section, const QString& key)
{
    std::lock_guard<std::mutex> guard(FileLock());
    IniFile ini(path);
    // With nothing to remove there is nothing to write: it reports success and leaves the file
    // alone.
    if (!ini.RemoveKey(section, key))
        return true;
    return ini.Save();
}

bool IniDeleteSection(const QString& path, const QString& section)
{
    std::lock_guard<std::mutex> guard(FileLock());
    IniFile ini(path);
    if (!ini.RemoveSection(section))
        return true;
    return ini.Save();
}

QStringList IniSections(const QString& path)
{
    std::lock_guard<std::mutex> guard(FileLock());
    return IniFile(path).Sections();
}

} // namespace ulv
