#include "pages/data/MmsDefaultFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

// A static library's resources are registered by hand, from global scope.
static void RegisterMmsDefaultResources()
{
    Q_INIT_RESOURCE(mms);
}

namespace ulv {

QStringList InstallMmsDefaultFiles(const QString& paramDir, QStringList* failures)
{
    static std::once_flag once;
    std::call_once(once, RegisterMmsDefaultResources);
    QStringList written;
    for (const char* name : {kMmsDefaultTextFile, kMmsDefaultPictureFile}) {
        const QString target = paramDir + '/' + QLatin1String(name);
        // A dangling link is the user's too: the copy would refuse it anyway.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            continue;
        QDir().mkpath(paramDir);
        if (!QFile::copy(QStringLiteral(":/mms/") + QLatin1String(name), target)) {
            // copy() leaves no part-written file behind.
            if (failures)
                failures->append(target);
            continue;
        }
        // Resource files are read-only; the copy is the user's to change.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                          | QFile::ReadGroup | QFile::ReadOther);
        written.append(target);
    }
    return written;
}

} // namespace ulv
