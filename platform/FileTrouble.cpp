/*
 * Checks a settings file before it is read, keeps a copy of a damaged one beside it, and words the
 * message about it. CheckSettingsText moves from cheap tests on file information to reading the
 * bytes and returns at the first trouble it finds. KeepDamagedCopy reuses an earlier copy with the
 * same bytes or else makes a new one with a time in its name. SettingsTroubleText turns the
 * trouble, and the copy's result, into one sentence.
 */
#include "platform/FileTrouble.h"

#include "platform/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ulv {

FileTrouble CheckSettingsText(const QString& path, bool needsSection)
{
    const QFileInfo info(path);
    // A missing path is no trouble, but a link to nothing also reports exists() as false, so
    // isSymLink tells the two apart.
    if (!info.exists())
        return info.isSymLink() ? FileTrouble{FileTrouble::Unreadable, QStringLiteral("it is a link to nothing")}
                                : FileTrouble{};
    if (info.isDir())
        return {FileTrouble::Unreadable, QStringLiteral("it is a folder, not a file")};
    if (!info.isFile())
        return {FileTrouble::Unreadable, QStringLiteral("it is not a regular file")};
    // The size is checked before opening, so an oversized file is never read into memory.
    if (info.size() > IniFile::kMaxFileBytes)
        return {FileTrouble::Damaged, QStringLiteral("it is larger than any this program writes (%1 bytes)").arg(info.size())};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {FileTrouble::Unreadable, f.errorString()};
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return {FileTrouble::Unreadable, f.errorString()};
    if (data.contains('\0'))
        return {FileTrouble::Damaged, QStringLiteral("it holds NUL bytes where text belongs")};
    // Blank or whitespace-only text has nothing to read and counts as sound, with or without
    // needsSection.
    if (!needsSection || data.trimmed().isEmpty())
        return {};
    for (const QByteArray& line : data.split('\n')) {
        const QByteArray t = line.trimmed();
        // indexOf(']') > 1 needs at least one character between the brackets: "[a]" passes, while
        // "[]" does not.
        if (t.startsWith('[') && t.indexOf(']') > 1)
            return {};
    }
    return {FileTrouble::Damaged, QStringLiteral("it holds no [section] line, so none of its settings can be read")};
}

QString KeepDamagedCopy(const QString& path, QString* error)
{
    // A file left damaged is found so at every start: one copy of each
    // version is enough.
    const QFileInfo info(path);
    QFile original(path);
    const QByteArray bytes = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name)) {
        QFile earlier(folder.filePath(name));
        // The size is compared first, so only earlier copies of the same length are read in full
        // and compared byte for byte.
        if (earlier.size() == bytes.size() && earlier.open(QIODevice::ReadOnly) && earlier.readAll() == bytes)
            return earlier.fileName();
    }
    const QString base = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = base;
    // A name already taken by a file or by a dangling link gets a suffix. The names tried are
    // base, then base-2 up to base-99, after which it gives up with an error.
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n) {
        if (n > 99) {
            if (error)
                *error = QStringLiteral("too many copies beside it already");
            return {};
        }
        copy = base + '-' + QString::number(n);
    }
    QFile source(path);
    if (!source.copy(copy)) {
        if (error)
            *error = source.errorString();
        return {};
    }
    return copy;
}

QString SettingsTroubleText(const QString& what, const QString& path, const FileTrouble& trouble,
                            const QString& copy, const QString& copyError)
{
    const QString name = QDir::toNativeSeparators(path);
    // An unreadable file gets no sentence about a copy: copy and copyError go unused for it.
    if (trouble.kind == FileTrouble::Unreadable)
        return QStringLiteral("Cannot read the %1 %2 (%3)! Its settings keep their defaults; the file is not "
                              "written over.")
            .arg(what, name, trouble.cause);
    QString text = QStringLiteral("The %1 %2 is damaged (%3)! Settings that cannot be read keep their defaults.")
                       .arg(what, name, trouble.cause);
    if (!copy.isEmpty())
        text += QStringLiteral(" A copy of it as it was is kept as %1.").arg(QDir::toNativeSeparators(copy));
    else
        text += QStringLiteral(" No copy of it could be kept (%1).").arg(copyError);
    return text;
}

} // namespace ulv
