#pragma once

#include <QString>

namespace ulv {

// Why a file the program reads at start cannot be used as it stands.
struct FileTrouble {
    enum Kind { None, Unreadable, Damaged };
    Kind kind = None;
    QString cause; // in words: "it is a folder", "Permission denied", ...

    explicit operator bool() const { return kind != None; }
};

// A text settings file of ours (INI). A missing file is no trouble: its
// defaults apply. Anything that is not a regular file is refused unopened (a
// FIFO would hold the start until someone wrote to it). Text never holds NUL
// bytes; with needsSection, text that is not blank must have at least one
// "[section]" line, or no setting in it can be read.
FileTrouble CheckSettingsText(const QString& path, bool needsSection = true);

// Copies a damaged file beside itself as "<name>.damaged-<time>", never over
// an earlier copy, so that rewriting it loses nothing; a copy of the same
// bytes made before is kept instead. Returns the copy's path, or empty with
// the reason in *error.
QString KeepDamagedCopy(const QString& path, QString* error = nullptr);

// The sentence the start tells about a settings file in trouble: what it is,
// its path, the cause and what the program does instead.
QString SettingsTroubleText(const QString& what, const QString& path, const FileTrouble& trouble,
                            const QString& copy, const QString& copyError);

} // namespace ulv
