#include "serial/CommPortSettings.h"

#include "platform/DataFolder.h"
#include "platform/IniFile.h"

namespace ulv {

CommPortSettings g_commPortSettings;

namespace {
const char* const kSection = "commport";
}

QString CommPortIniPath()
{
    return ParamFolder() + "/commport.ini";
}

CommPortSettings ReadCommPortSettings(const QString& path)
{
    IniFile ini(path);
    CommPortSettings s;
    s.port = ini.GetString(kSection, "port", {});
    if (s.port == "-1")
        s.port.clear();
    s.baud = ini.GetInt(kSection, "bautrate", s.baud);
    s.dataBits = ini.GetInt(kSection, "databits", s.dataBits);
    s.stopBits = ini.GetInt(kSection, "stopbits", s.stopBits);
    s.parity = ini.GetInt(kSection, "verifymode", s.parity);
    s.flowCtrl = ini.GetInt(kSection, "flowctrl", s.flowCtrl);
    return s;
}

void LoadCommPortSettings()
{
    g_commPortSettings = ReadCommPortSettings(CommPortIniPath());
    StoredCommPortSettings() = g_commPortSettings;
}

QString CommPortSettingProblem(const CommPortSettings& s)
{
    const auto problem = [](const char* key, int value, const char* allowed) {
        return QStringLiteral("%1=%2 (%3)").arg(QLatin1String(key)).arg(value).arg(QLatin1String(allowed));
    };
    if (s.baud <= 0)
        return problem("bautrate", s.baud, "a baud rate above 0");
    if (s.dataBits < 5 || s.dataBits > 8)
        return problem("databits", s.dataBits, "5 to 8");
    if (s.stopBits != 1 && s.stopBits != 2)
        return problem("stopbits", s.stopBits, "1 or 2");
    if (s.flowCtrl < 0 || s.flowCtrl > 2)
        return problem("flowctrl", s.flowCtrl, "0 to 2");
    return {};
}

CommPortSettings& StoredCommPortSettings()
{
    static CommPortSettings stored;
    return stored;
}

bool SaveCommPortSettings(const CommPortSettings& s, const QString& path, const CommPortSettings* stored)
{
    IniFile ini(path);
    // As for sysparam.ini: what this program did not change is left as the
    // file has it now.
    const auto changed = [&](const char* key, bool same) { return !stored || !same || !ini.HasKey(kSection, key); };
    if (changed("port", stored && s.port == stored->port))
        ini.SetString(kSection, "port", s.port);
    const struct {
        const char* key;
        int CommPortSettings::*field;
    } numbers[] = {
        {"bautrate", &CommPortSettings::baud},
        {"databits", &CommPortSettings::dataBits},
        {"stopbits", &CommPortSettings::stopBits},
        {"verifymode", &CommPortSettings::parity},
        {"flowctrl", &CommPortSettings::flowCtrl},
    };
    for (const auto& n : numbers)
        if (changed(n.key, stored && s.*n.field == stored->*n.field))
            ini.SetInt(kSection, n.key, s.*n.field);
    return ini.Save();
}

} // namespace ulv
