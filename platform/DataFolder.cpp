/*
 * Works out the program's data folder from ULVENSCOPE_HOME or the home folder and builds paths
 * under it. DataFolder, ParamFolder and DataPath make sure their folder exists on every call.
 */
#include "platform/DataFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace ulv {

QString DataFolderPath()
{
    QString dir = qEnvironmentVariable("ULVENSCOPE_HOME");
    if (dir.isEmpty())
        dir = QDir::homePath() + "/.local/share/Ulvenscope";
    return QDir::cleanPath(dir);
}

QString DataFolder()
{
    const QString dir = DataFolderPath();
    QDir().mkpath(dir);
    return dir;
}

QString ParamFolder()
{
    const QString dir = DataFolder() + "/param";
    QDir().mkpath(dir);
    return dir;
}

QString DataPath(const QString& relative)
{
    QString rel = relative;
    // Backslashes become slashes and any leading "./" pairs go, so "./param\commport.ini" ends as
    // "<data folder>/param/commport.ini".
    rel.replace('\\', '/');
    while (rel.startsWith("./"))
        rel.remove(0, 2);
    return DataFolder() + "/" + rel;
}

} // namespace ulv
