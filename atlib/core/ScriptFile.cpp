/*
 * Keeps the script page's rows in an INI profile: section "1" up to kScriptFileRows per row, with
 * one key per field in kKeys order. ReadScriptFile fills each row from its section and keeps the
 * raw CMD bytes only when they differ from the command's UTF-8. WriteScriptFile loads the existing
 * file first, then overwrites every field; it writes those raw bytes back over CMD only when
 * ScriptCommandBytes still chooses them.
 */
#include "atlib/core/ScriptFile.h"

#include "platform/AnsiText.h"
#include "platform/DataFolder.h"
#include "platform/IniFile.h"

namespace ulv {

namespace {

const char* const kKeys[] = {"Cho", "CMD", "HEX", "Enter", "Delay", "Compare", "Errors"};

// Profile reads trim a value and drop one pair of enclosing quotes. A value
// that would lose something that way is written inside a pair of quotes of
// its own, which the read removes again (as the Windows profile reader does).
QString ProtectedValue(const QString& value)
{
    // Example: a value written as "ab" is stored as ""ab"", and reading it back drops one pair to
    // give "ab" again; " x" is stored as " x" in quotes so its space survives the trim.
    const bool quoted = value.size() >= 2 && value.startsWith('"') && value.endsWith('"');
    if (quoted || value != value.trimmed())
        return '"' + value + '"';
    return value;
}

} // namespace

QString DefaultScriptPath()
{
    return DataFolder() + QLatin1Char('/') + QLatin1String(kDefaultScriptName);
}

ScriptFileRows ReadScriptFile(const QString& path)
{
    IniFile ini(path);
    ini.Load();
    ScriptFileRows rows;
    for (int r = 0; r < kScriptFileRows; ++r) {
        const QString section = QString::number(r + 1);
        ScriptRow& row = rows[size_t(r)];
        QString* fields[] = {&row.choose, &row.command, &row.hex, &row.enter, &row.delay, &row.compare, &row.errors};
        for (int k = 0; k < 7; ++k)
            *fields[k] = ini.GetString(section, QLatin1String(kKeys[k]), *fields[k]);
        const QByteArray command = ini.GetBytes(section, QLatin1String(kKeys[1]));
        // When the bytes equal the text's UTF-8, commandBytes stays empty and the text alone is
        // used.
        if (command != row.command.toUtf8())
            row.commandBytes = command;
    }
    return rows;
}

bool WriteScriptFile(const QString& path, const ScriptFileRows& rows)
{
    IniFile ini(path);
    ini.Load();
    for (int r = 0; r < kScriptFileRows; ++r) {
        const QString section = QString::number(r + 1);
        const ScriptRow& row = rows[size_t(r)];
        // The Errors key is always written empty.
        const QString values[] = {row.choose, row.command, row.hex, row.enter, row.delay, row.compare, QString()};
        for (int k = 0; k < 7; ++k)
            ini.SetString(section, QLatin1String(kKeys[k]), ProtectedValue(values[k]));
        const QByteArray command = ScriptCommandBytes(row);
        if (command != row.command.toUtf8()) {
            // The bytes get quotes exactly when the text would, so a read removes the same pair
            // from both.
            const bool quoted = ProtectedValue(row.command) != row.command;
            ini.SetBytes(section, QLatin1String(kKeys[1]), quoted ? '"' + command + '"' : command);
        }
    }
    return ini.Save();
}

QByteArray ScriptCommandBytes(const ScriptRow& row)
{
    // A command edited after reading no longer matches its decoded bytes, so the typed text wins
    // and goes out as UTF-8.
    if (!row.commandBytes.isEmpty() && AnsiToString(row.commandBytes) == row.command)
        return row.commandBytes;
    return row.command.toUtf8();
}

} // namespace ulv
