// The start's database steps of the process-wide state: they know the command
// library's files, which sit above the state, so they are defined here.
#include "atlib/core/DatabaseFiles.h"
#include "platform/TempLog.h"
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

} // namespace ulv
