#pragma once

#include <QString>

namespace ulv {

// One program at a time owns a data folder: the first takes a lock on the
// file "ulvenscope.lock" in it (flock, so the kernel lets go of it when the
// process ends in any way). A second program started on the same folder is
// told, keeps running, saves only the settings it changes and writes its
// terminal log to a file of its own.
namespace DataFolderLock {
// Takes the lock for this process (again, after Release). True when this
// process holds it; false when another holds it, with that program's process
// id in *holder when it wrote one.
bool Take(QString* holder = nullptr);
// Lets go of it (tests; the process's end does it anyway).
void Release();
// Another program held the folder when this one took its turn.
bool Shared();
// The lock file's path.
QString Path();
} // namespace DataFolderLock

} // namespace ulv
