#include "platform/ProfileStore.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <map>
#include <mutex>

namespace ulv::ProfileStore {

namespace {

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

QString Key(const QString& section, const QString& entry)
{
    return section + "/" + entry;
}

QString NativePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Ulvenscope/Ulvenscope.conf");
}

// QSettings opens its file to read it, and the open of a FIFO waits for a
// writer: anything there that is neither a file nor a folder is not touched,
// reads give their defaults and writes fail.
bool Reachable()
{
    const QFileInfo info(NativePath());
    return !info.exists() || info.isFile() || info.isDir();
}

QSettings& Settings()
{
    // One instance per process: QSettings caches and syncs on its own, and the
    // tests point XDG_CONFIG_HOME elsewhere before the first use.
    static QSettings settings("Ulvenscope", "Ulvenscope");
    return settings;
}

// Each value as this program last read or wrote it. A write of the same value
// is no change of this program's: the file then keeps what another program on
// the same profile may have saved meanwhile (QSettings merges the entries
// that were set into the file as it is on disk at sync).
std::map<QString, QByteArray>& Seen()
{
    static std::map<QString, QByteArray> seen;
    return seen;
}

QByteArray Tagged(char tag, const QByteArray& bytes) { return tag + QByteArray(":") + bytes; }

// Whether the profile already holds the value (for an entry this program has
// not read yet).
bool StoredAs(const QVariant& held, const QByteArray& tagged)
{
    if (!held.isValid())
        return false;
    switch (tagged.front()) {
    case 'i': return Tagged('i', held.toString().toUtf8()) == tagged;
    case 's': return held.typeId() == QMetaType::QString && Tagged('s', held.toString().toUtf8()) == tagged;
    default: return held.typeId() == QMetaType::QByteArray && Tagged('b', held.toByteArray()) == tagged;
    }
}

bool Written(QSettings& s)
{
    s.sync();
    return s.status() == QSettings::NoError;
}

bool IsUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The section headers of the file whose names are not UTF-8, as written there.
QList<QByteArray> ForeignSectionHeaders(const QByteArray& file)
{
    QList<QByteArray> headers;
    for (const QByteArray& row : file.split('\n')) {
        const QByteArray line = row.trimmed();
        if (line.size() > 2 && line.startsWith('[') && line.endsWith(']') && !IsUtf8(line))
            headers << line;
    }
    return headers;
}

// What QSettings writes for such a header: the bytes it could not decode come
// out as escapes of replacement characters, the rest as it escapes any name.
QRegularExpression RewrittenHeader(const QByteArray& header)
{
    QString pattern = QStringLiteral("^\\[");
    const QByteArray name = header.mid(1, header.size() - 2);
    bool inForeignRun = false;
    for (const char c : name) {
        const uchar b = uchar(c);
        if (b >= 0x80) {
            if (!inForeignRun)
                pattern += QStringLiteral("(?:%U[0-9A-F]{4}|%[0-9A-F]{2})+");
            inForeignRun = true;
            continue;
        }
        inForeignRun = false;
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b == '-' || b == '.')
            pattern += QRegularExpression::escape(QString(QChar(b)));
        else
            pattern += QStringLiteral("%%1").arg(int(b), 2, 16, QChar('0')).toUpper();
    }
    return QRegularExpression(pattern + QStringLiteral("\\]$"));
}

// Puts the headers QSettings rewrote back as the file had them. A header
// that does not come out exactly once is left as QSettings wrote it.
bool RestoreHeaders(const QString& path, const QList<QByteArray>& headers)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> rows = in.readAll().split('\n');
    in.close();
    bool changed = false;
    for (const QByteArray& header : headers) {
        const QRegularExpression rewritten = RewrittenHeader(header);
        qsizetype found = -1;
        int matches = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rewritten.match(QString::fromLatin1(rows[i].trimmed())).hasMatch()) {
                found = i;
                ++matches;
            }
        }
        if (matches == 1) {
            rows[found] = header;
            changed = true;
        }
    }
    if (!changed)
        return true;
    const QByteArray out = rows.join('\n');
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// QSettings rewrites its whole file on every write, and a section name that is
// not UTF-8 (put there by hand or by another tool) comes out of that with its
// bytes replaced. A value that is already stored is not written again, so the
// file is left alone unless a setting really changed; when one did, those
// section names are put back as they were.
bool Write(const QString& key, const QVariant& value, const QByteArray& tagged)
{
    if (!Reachable())
        return false;
    QSettings& s = Settings();
    const QVariant held = s.value(key);
    const auto seen = Seen().find(key);
    // An entry gone from the profile is written again whatever this program saw.
    const bool same = held.isValid() && (seen != Seen().end() ? seen->second == tagged : StoredAs(held, tagged));
    if (same)
        return true;
    QList<QByteArray> foreign;
    if (QFile f(s.fileName()); f.open(QIODevice::ReadOnly))
        foreign = ForeignSectionHeaders(f.readAll());
    s.setValue(key, value);
    if (!Written(s))
        return false;
    Seen()[key] = tagged;
    return foreign.isEmpty() || RestoreHeaders(s.fileName(), foreign);
}

} // namespace

int GetInt(const QString& section, const QString& entry, int def)
{
    std::lock_guard<std::mutex> g(Lock());
    if (!Reachable())
        return def;
    bool ok = false;
    const int v = Settings().value(Key(section, entry)).toInt(&ok);
    Seen()[Key(section, entry)] = Tagged('i', QByteArray::number(ok ? v : def));
    return ok ? v : def;
}

QString GetString(const QString& section, const QString& entry, const QString& def)
{
    std::lock_guard<std::mutex> g(Lock());
    if (!Reachable())
        return def;
    const QVariant v = Settings().value(Key(section, entry));
    const QString text = v.isValid() ? v.toString() : def;
    Seen()[Key(section, entry)] = Tagged('s', text.toUtf8());
    return text;
}

QByteArray GetBinary(const QString& section, const QString& entry)
{
    std::lock_guard<std::mutex> g(Lock());
    if (!Reachable())
        return {};
    const QByteArray bytes = Settings().value(Key(section, entry)).toByteArray();
    Seen()[Key(section, entry)] = Tagged('b', bytes);
    return bytes;
}

bool HasEntry(const QString& section, const QString& entry)
{
    std::lock_guard<std::mutex> g(Lock());
    if (!Reachable())
        return false;
    return Settings().contains(Key(section, entry));
}

bool WriteInt(const QString& section, const QString& entry, int value)
{
    std::lock_guard<std::mutex> g(Lock());
    return Write(Key(section, entry), value, Tagged('i', QByteArray::number(value)));
}

bool WriteString(const QString& section, const QString& entry, const QString& value)
{
    std::lock_guard<std::mutex> g(Lock());
    return Write(Key(section, entry), value, Tagged('s', value.toUtf8()));
}

bool WriteBinary(const QString& section, const QString& entry, const QByteArray& value)
{
    std::lock_guard<std::mutex> g(Lock());
    return Write(Key(section, entry), value, Tagged('b', value));
}

QString Path()
{
    return NativePath();
}

void Sync()
{
    std::lock_guard<std::mutex> g(Lock());
    if (!Reachable())
        return;
    Settings().sync();
}

} // namespace ulv::ProfileStore
