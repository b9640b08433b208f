/*
 * Starts the program: prepares the map engine before the QApplication exists, installs the fonts,
 * reads the optional startup port and GSM or UMTS family from the command line, then hands control
 * to RunProgram.
 */
#include "shell/AppStartup.h"
#include "shell/ProgramRun.h"
#include "ui/controls/WinLook.h"
#include "ui/maps/MapEngine.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    ulv::PrepareMapEngine();
    QApplication app(argc, argv);
    ulv::InstallFontSubstitutions();
    ulv::InstallProgramFont();

    const QStringList args = QApplication::arguments();
    const auto usage = [] {
        std::fprintf(stderr, "usage: ulvenscope [--port PATH] [--family gsm|umts]\n");
        return 2;
    };
    // Unknown arguments are skipped; a flag without its value, or a family other than gsm (0) or
    // umts (1), prints the usage and exits with 2.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--port")) {
            if (i + 1 >= args.size())
                return usage();
            ulv::SetStartupPort(args[++i]);
        } else if (args[i] == QLatin1String("--family")) {
            if (i + 1 >= args.size())
                return usage();
            const QString family = args[++i];
            if (family == QLatin1String("gsm"))
                ulv::SetStartupFamily(0);
            else if (family == QLatin1String("umts"))
                ulv::SetStartupFamily(1);
            else
                return usage();
        }
    }

    return ulv::RunProgram();
}
