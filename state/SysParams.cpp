#include "state/SysParams.h"

#include "platform/DataFolder.h"
#include "platform/FileTrouble.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>

namespace ulv {

SysParams g_sysParams;

std::optional<std::int32_t> ReadLogSizeLimit(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    qsizetype at = t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+') ? 1 : 0;
    if (at == t.size())
        return std::nullopt;
    long long value = 0;
    for (; at < t.size(); ++at) {
        const char16_t c = t[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > 0x7FFFFFFFLL + 1)
            return std::nullopt;
    }
    if (t[0] == QLatin1Char('-'))
        value = -value;
    if (value > 0x7FFFFFFFLL || value < -0x7FFFFFFFLL - 1)
        return std::nullopt;
    return std::int32_t(value);
}

namespace {

const QString kCommSR = QStringLiteral("commSRdata");
const QString kLeftBar = QStringLiteral("leftcontrolbar");
const QString kSysParam = QStringLiteral("sysparam");
const QString kStartSet = QStringLiteral("startset");
const QString kFunction = QStringLiteral("function");

constexpr int kDefaultPortBuffer = 2048;

} // namespace

QString SysParamIniPath()
{
    return ParamFolder() + "/sysparam.ini";
}

QString SysParamIniName()
{
    return DataFolderPath() + "/param/sysparam.ini";
}

namespace {

// The numbers the save writes, each from its field of the record.
const struct NumberKey {
    const QString* section;
    const char* key;
    int SysParams::*field;
} kNumberKeys[] = {
    {&kCommSR, "SdataColor_r", &SysParams::SdataColor_r},
    {&kCommSR, "SdataColor_g", &SysParams::SdataColor_g},
    {&kCommSR, "SdataColor_b", &SysParams::SdataColor_b},
    {&kCommSR, "RdataColor_r", &SysParams::RdataColor_r},
    {&kCommSR, "RdataColor_g", &SysParams::RdataColor_g},
    {&kCommSR, "RdataColor_b", &SysParams::RdataColor_b},
    {&kCommSR, "portbuffer", &SysParams::portbuffer},
    {&kCommSR, "srbkColor_r", &SysParams::srbkColor_r},
    {&kCommSR, "srbkColor_g", &SysParams::srbkColor_g},
    {&kCommSR, "srbkColor_b", &SysParams::srbkColor_b},
    {&kLeftBar, "leftbarColor_r", &SysParams::leftbarColor_r},
    {&kLeftBar, "leftbarColor_g", &SysParams::leftbarColor_g},
    {&kLeftBar, "leftbarColor_b", &SysParams::leftbarColor_b},
    {&kCommSR, "showsenddata", &SysParams::showsenddata},
    {&kCommSR, "showreceivedata", &SysParams::showreceivedata},
    {&kStartSet, "showleftview", &SysParams::showleftview},
    {&kCommSR, "showtime", &SysParams::showtime},
    {&kFunction, "useoldmcu", &SysParams::useoldmcu},
    {&kFunction, "showCRLF", &SysParams::showCRLF},
    {&kSysParam, "showmaximized", &SysParams::showmaximized},
    {&kSysParam, "nwidth", &SysParams::nwidth},
    {&kSysParam, "nheight", &SysParams::nheight},
    {&kSysParam, "savelog", &SysParams::savelog},
};

SysParamFile ReadSysParams(const IniFile& ini)
{
    SysParamFile f;
    SysParams& p = f.params;
    // Every value is read as text and converted the way atoi does, so a key
    // holding garbage reads as 0 rather than as its default.
    auto num = [&](const QString& section, const char* key, int& field) {
        field = ParseLeadingInt(ini.GetString(section, key, QString::number(field)), 0);
    };
    num(kCommSR, "SdataColor_r", p.SdataColor_r);
    num(kCommSR, "SdataColor_g", p.SdataColor_g);
    num(kCommSR, "SdataColor_b", p.SdataColor_b);
    num(kCommSR, "RdataColor_r", p.RdataColor_r);
    num(kCommSR, "RdataColor_g", p.RdataColor_g);
    num(kCommSR, "RdataColor_b", p.RdataColor_b);
    num(kCommSR, "srbkColor_r", p.srbkColor_r);
    num(kCommSR, "srbkColor_g", p.srbkColor_g);
    num(kCommSR, "srbkColor_b", p.srbkColor_b);
    num(kCommSR, "portbuffer", p.portbuffer);
    if (p.portbuffer <= 0)
        p.portbuffer = kDefaultPortBuffer;
    num(kLeftBar, "leftbarColor_r", p.leftbarColor_r);
    num(kLeftBar, "leftbarColor_g", p.leftbarColor_g);
    num(kLeftBar, "leftbarColor_b", p.leftbarColor_b);
    num(kSysParam, "showmaximized", p.showmaximized);
    num(kSysParam, "nwidth", p.nwidth);
    num(kSysParam, "nheight", p.nheight);
    num(kCommSR, "showsenddata", p.showsenddata);
    num(kCommSR, "showreceivedata", p.showreceivedata);
    num(kStartSet, "showleftview", p.showleftview);
    num(kCommSR, "showtime", p.showtime);
    num(kFunction, "useoldmcu", p.useoldmcu);
    num(kFunction, "showCRLF", p.showCRLF);
    num(kFunction, "GoogleMap", p.UseGoogleMap);
    num(kFunction, "WithEnter", p.WithEnter);
    f.nmeaFilter = ini.GetString(kFunction, "nmea_filter", f.nmeaFilter);
    if (f.nmeaFilter.isEmpty())
        f.nmeaFilter = QStringLiteral("NMEA");
    num(kSysParam, "savelog", p.savelog);
    p.logpath = ini.GetString(kSysParam, "logpath", p.logpath);
    p.logname_prefix = ini.GetString(kSysParam, "logname_prefix", p.logname_prefix);
    // A value that is no number of bytes means no limit, as an empty one does:
    // never a limit of its leading digits.
    p.logfilesize_limited = ReadLogSizeLimit(
        ini.GetString(kSysParam, "logfilesize_limited", QString::number(p.logfilesize_limited)))
                                .value_or(0);
    num(kSysParam, "width_midview", f.widthMidView);
    return f;
}

// Every key the program reads, from the record (the two keys the application
// object keeps come from file).
void SetEveryKey(IniFile& ini, const SysParams& p, const SysParamFile& file)
{
    const SysParams& r = file.params;
    for (const NumberKey& n : kNumberKeys)
        ini.SetInt(*n.section, n.key, r.*n.field);
    // The map and send-panel choices in use now: their own writers may not
    // have got them into the damaged file.
    ini.SetInt(kFunction, "GoogleMap", p.UseGoogleMap);
    ini.SetInt(kFunction, "WithEnter", p.WithEnter);
    ini.SetInt(kSysParam, "logfilesize_limited", r.logfilesize_limited);
    ini.SetInt(kSysParam, "width_midview", file.widthMidView);
    ini.SetString(kFunction, "nmea_filter", file.nmeaFilter);
    ini.SetString(kSysParam, "logpath", r.logpath);
    ini.SetString(kSysParam, "logname_prefix", r.logname_prefix);
}

// A damaged file (NUL bytes, no section line, far too large) would stay
// damaged with the keys merged around the damage, and be named at every
// start: it is written anew, whole, from what can be read of it, once a copy
// of it as it was is kept (the start has usually kept that copy already).
bool RewriteIfDamaged(IniFile& ini, const SysParams& p)
{
    if (CheckSettingsText(ini.Path()).kind != FileTrouble::Damaged)
        return true;
    QString copyError;
    if (KeepDamagedCopy(ini.Path(), &copyError).isEmpty()) {
        ShowMessageBox(QStringLiteral("Cannot write the file %1 (it is damaged, and no copy of it could be kept: %2)! "
                                      "It keeps what it held before.")
                           .arg(QDir::toNativeSeparators(ini.Path()), copyError),
            MB_ICONERROR);
        return false;
    }
    const SysParamFile readable = ReadSysParams(ini);
    ini.Clear();
    SetEveryKey(ini, p, readable);
    return true;
}

} // namespace

SysParamFile ReadSysParams(const QString& path)
{
    return ReadSysParams(IniFile(path));
}

std::mutex& SysParamsLock()
{
    static std::mutex lock;
    return lock;
}

bool ShowSendData()
{
    std::lock_guard lock(SysParamsLock());
    return g_sysParams.showsenddata != 0;
}

SysParamFile LoadSysParams()
{
    SysParamFile f = ReadSysParams(SysParamIniPath());
    {
        std::lock_guard lock(SysParamsLock());
        g_sysParams = f.params;
        StoredSysParams() = f.params;
    }
    return f;
}

SysParams& StoredSysParams()
{
    static SysParams stored;
    return stored;
}

bool SaveSysParams(const SysParams& p, const QString& path, const SysParams* stored)
{
    // Made here rather than when the path is named: this runs off the window's
    // thread, and a stalled disk stalls a mkdir too.
    QDir().mkpath(QFileInfo(path).absolutePath());
    IniFile ini(path);
    if (!RewriteIfDamaged(ini, p))
        return false;
    // A key this program has not changed since it read the file is left as the
    // file has it now: another program on the data folder may have saved it.
    const auto keep = [&](const QString& section, const char* key, bool same) {
        return stored && same && ini.HasKey(section, key);
    };
    for (const NumberKey& n : kNumberKeys)
        if (!keep(*n.section, n.key, stored && p.*n.field == stored->*n.field))
            ini.SetInt(*n.section, n.key, p.*n.field);
    if (!keep(kSysParam, "logpath", stored && p.logpath == stored->logpath))
        ini.SetString(kSysParam, "logpath", p.logpath);
    if (!keep(kSysParam, "logname_prefix", stored && p.logname_prefix == stored->logname_prefix))
        ini.SetString(kSysParam, "logname_prefix", p.logname_prefix);
    if (!keep(kSysParam, "logfilesize_limited", stored && p.logfilesize_limited == stored->logfilesize_limited))
        ini.SetInt(kSysParam, "logfilesize_limited", p.logfilesize_limited);
    return ini.Save();
}

bool SaveWidthMidView(int width)
{
    return IniWriteInt(SysParamIniPath(), kSysParam, "width_midview", width);
}

bool SaveUseGoogleMap(int useGoogleMap)
{
    return IniWriteInt(SysParamIniPath(), kFunction, "GoogleMap", useGoogleMap);
}

bool SaveWithEnter(int withEnter)
{
    return IniWriteInt(SysParamIniPath(), kFunction, "WithEnter", withEnter);
}

} // namespace ulv
