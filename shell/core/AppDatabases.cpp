// The start's database steps of the process-wide state: they know the command
// library's files, which sit above the state, so they are defined here.
#include "atlib/core/DatabaseFiles.h"
#include "platform/StartupReport.h"
#include "platform/TempLog.h"

#include <QDir>
#include "state/CUlvenscopeApp.h"

namespace ulv {

void CUlvenscopeApp::SetDatabasePaths()
{
    m_strAtcDbPath = AtcDbFile(GetModuleType()).path;
    m_strApnDbPath = ApnDbFile().path;
}

void CUlvenscopeApp::InstallDatabases()
{
    QStringList failures;
    InstallShippedDatabases(&failures);
    for (const QString& path : failures)
        TempLog::Append(QStringLiteral("Can't install the database %1\n").arg(path));
}

void CUlvenscopeApp::CheckDatabases()
{
    const DbFile apn = ApnDbFile();
    const QString problem = DatabaseReadProblem(apn, "APN");
    if (!problem.isEmpty())
        StartupReport::Add(QStringLiteral("Cannot read the APN library %1 (%2)! The APN list stays empty and new "
                                          "access points cannot be stored until the file is replaced.")
                               .arg(QDir::toNativeSeparators(apn.path), problem));
}

} // namespace ulv
