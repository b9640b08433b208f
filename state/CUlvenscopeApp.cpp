#include "state/CUlvenscopeApp.h"

#include <algorithm>

#include "platform/DataFolder.h"
#include "platform/DataFolderLock.h"
#include "platform/FileTrouble.h"
#include "platform/ProfileStore.h"
#include "platform/StartupReport.h"
#include "serial/CommPortSettings.h"
#include "platform/TempLog.h"
#include "state/DatabaseKeys.h"
#include "state/SysParams.h"

#include <QDir>
#include <vector>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace ulv {

CUlvenscopeApp theApp;

std::atomic<int> g_nModuleType{0};
std::atomic<int> g_nModuleSubModel{0};
std::atomic<int> g_bTzFamily{0};

namespace {

const QString kLastLogNameFile = QStringLiteral("tempfile_log.txt");

} // namespace

// Built before main() runs, so nothing here may depend on the environment: the
// folders are found by InitFolders once the program (or a test) has set the
// data folder.
CUlvenscopeApp::CUlvenscopeApp()
    : m_strAtcDbKey(QString::fromLatin1(kAtcDbKey))
    , m_strApnDbKey(QString::fromLatin1(kApnDbKey))
{
}

void CUlvenscopeApp::InitFolders()
{
    m_strAppDir = DataFolder() + "/";
    m_strParamDir = m_strAppDir + "param";
    QDir().mkpath(m_strParamDir);
    m_strGoogleMapFile = m_strAppDir + "morvane_google.html";
    m_strBaiduMapFile = m_strAppDir + "morvane_baidu.html";
}

void CUlvenscopeApp::OpenTempLog()
{
    // Appending nothing creates the file when it is missing and keeps an
    // existing one; the log is appended to on every write afterwards.
    TempLog::Append(QString());
}

void CUlvenscopeApp::TakeDataFolder()
{
    QString holder;
    if (DataFolderLock::Take(&holder))
        return;
    const QString who = holder.isEmpty() ? QStringLiteral("Another Ulvenscope")
                                         : QStringLiteral("Another Ulvenscope (process %1)").arg(holder);
    StartupReport::Add(QStringLiteral("%1 is using the data folder %2! This one saves only the settings you change "
                                      "in it, leaving the others as the files hold them, and writes its terminal log "
                                      "to a new file of its own.")
                           .arg(who, QDir::toNativeSeparators(DataFolder())));
}

void CUlvenscopeApp::CheckSettingsFiles()
{
    struct Named {
        const char* what;
        QString path;
    };
    std::vector<Named> files = {
        {"settings file", SysParamIniPath()},
        {"port settings file", CommPortIniPath()},
        {"profile", ProfileStore::Path()},
    };
    // The pages' settings files (SMS, TCP/UDP, PPP, MMS, cell locator, quick
    // commands) are read as their pages are built, before the window is up.
    const QDir param(m_strParamDir);
    for (const QFileInfo& ini : param.entryInfoList({QStringLiteral("*.ini")}, QDir::Files | QDir::Dirs | QDir::System
                                                                                    | QDir::Hidden | QDir::NoDotAndDotDot,
                                                    QDir::Name)) {
        const QString path = ini.absoluteFilePath();
        if (path != QFileInfo(SysParamIniPath()).absoluteFilePath() && path != QFileInfo(CommPortIniPath()).absoluteFilePath())
            files.push_back({"settings file", path});
    }
    for (const auto& f : files) {
        FileTrouble trouble = CheckSettingsText(f.path);
        if (!trouble && f.path == ProfileStore::Path() && QFileInfo::exists(f.path)
            && QSettings(f.path, QSettings::IniFormat).status() == QSettings::FormatError)
            trouble = {FileTrouble::Damaged, QStringLiteral("its lines are not in the profile's format")};
        if (!trouble)
            continue;
        QString copy, copyError;
        if (trouble.kind == FileTrouble::Damaged)
            copy = KeepDamagedCopy(f.path, &copyError);
        StartupReport::Add(SettingsTroubleText(QString::fromLatin1(f.what), f.path, trouble, copy, copyError));
    }
}

void CUlvenscopeApp::LoadSysParams()
{
    const SysParamFile f = ulv::LoadSysParams();
    // A hand-edited file may hold anything: the pane's width is kept where sums
    // with it cannot overflow (the splitter fits it to the window).
    m_nWidthMidView = std::clamp(f.widthMidView, 0, kMaxStoredSize);
    m_strNmeaFilter = f.nmeaFilter;
}

void CUlvenscopeApp::ReadProfileValues()
{
    m_nSkinIndex = ProfileStore::GetInt("skinset", "skinindex", 0);
    m_bShowLeftBar = ProfileStore::GetInt("leftbar", "showhide", 0);
    m_strSendFilePath = ProfileStore::GetString("filepath", "sendfilepath", QDir::homePath());
    g_nModuleType = ProfileStore::GetInt("sysparam", "moduletype", 0);
}

void CUlvenscopeApp::WriteProfileValues()
{
    ProfileStore::WriteString("filepath", "sendfilepath", m_strSendFilePath);
    ProfileStore::WriteInt("skinset", "skinindex", m_nSkinIndex);
    ProfileStore::WriteInt("leftbar", "showhide", m_bShowLeftBar);
    ProfileStore::WriteInt("sysparam", "moduletype", g_nModuleType);
    ProfileStore::Sync();
}

int CUlvenscopeApp::ExitInstance()
{
    WriteProfileValues();
    return 0;
}

QString CUlvenscopeApp::WriteMapPageFile(int google)
{
    const QString path = m_strAppDir + (google ? "morvane_google.html" : "morvane_baidu.html");
    QFile source(google ? QStringLiteral(":/map/morvane_google.html") : QStringLiteral(":/map/morvane_baidu.html"));
    if (!source.open(QIODevice::ReadOnly)) {
        TempLog::Append(QStringLiteral("Map page template missing: %1\n").arg(source.fileName()));
        return path;
    }
    const QByteArray page = source.readAll();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(page) != page.size() || !out.commit())
        TempLog::Append(QStringLiteral("Can't write the map page %1\n").arg(path));
    return path;
}

void CUlvenscopeApp::CollectDeviceNames()
{
    m_deviceNames.clear();
    // The pattern only selects matches; every device's name is collected.
    m_deviceList.FindEx(true, QStringLiteral("XX"));
    m_deviceNames = m_deviceList.Names();
}

QString CUlvenscopeApp::ReadLastLogName() const
{
    if (DataFolderLock::Shared())
        return {};
    QFile f(m_strParamDir + "/" + kLastLogNameFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString line = QString::fromUtf8(f.readLine());
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool CUlvenscopeApp::WriteLastLogName(const QString& name) const
{
    if (DataFolderLock::Shared())
        return true;
    // Whole or not at all: a full disk must not leave the name half written.
    QSaveFile f(m_strParamDir + "/" + kLastLogNameFile);
    const QByteArray bytes = name.toUtf8();
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

void CUlvenscopeApp::SetNetworkCodes(const QString& mcc, const QString& mnc)
{
    std::lock_guard<std::mutex> guard(m_csNetworkCodes);
    m_strMcc = mcc;
    m_strMnc = mnc;
}

QString CUlvenscopeApp::Mcc() const
{
    std::lock_guard<std::mutex> guard(m_csNetworkCodes);
    return m_strMcc;
}

QString CUlvenscopeApp::Mnc() const
{
    std::lock_guard<std::mutex> guard(m_csNetworkCodes);
    return m_strMnc;
}

int GetModuleType() { return g_nModuleType; }
int GetModuleSubModel() { return g_nModuleSubModel; }
void SetModuleSubModel(int subModel) { g_nModuleSubModel = subModel; }
int IsTzFamily() { return g_bTzFamily; }
void SetTzFamily(int tz) { g_bTzFamily = tz; }

QString GetDefaultApnName()
{
    return GetModuleType() == 0 ? QStringLiteral("CMNET") : QStringLiteral("UNINET");
}

} // namespace ulv
