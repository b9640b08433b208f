#pragma once

#include <QString>
#include <QStringList>

namespace ulv {

// The two attachments the MMS page names before the user picks any.
inline constexpr char kMmsDefaultTextFile[] = "textfile.txt";
inline constexpr char kMmsDefaultPictureFile[] = "jpgfile.jpg";

// Puts the program's own default text and picture into paramDir under those
// names where no file of that name is there yet; a user's file is never
// replaced. Returns the files written; failures, when given, gets the path of
// each that could not be written.
QStringList InstallMmsDefaultFiles(const QString& paramDir, QStringList* failures = nullptr);

} // namespace ulv
