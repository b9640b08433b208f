#pragma once

#include <QString>
#include <QStringList>

namespace ulv {

// What the start finds wrong with the user's files (settings that cannot be
// read, a damaged database or profile, another program on the data folder) is
// told in one box once the main window is up, not in a box per file in front of
// the guide. Outside the start every problem is shown at once.
namespace StartupReport {
// From now on problems are gathered.
void Begin();
// A problem, as a whole sentence naming the file and the cause; the same text
// is told once.
void Add(const QString& text);
// Shows what was gathered in one box (none when nothing was) and stops
// gathering. With show false the problems go to the temporary log only (the
// program is ending and nobody would read a box).
void Flush(bool show = true);
// What has been gathered and not yet told.
QStringList Pending();
// The text of the one box for these problems.
QString BoxText(const QStringList& problems);
} // namespace StartupReport

} // namespace ulv
