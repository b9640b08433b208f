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
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--port")) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "usage: ulvenscope [--port PATH]\n");
                return 2;
            }
            ulv::SetStartupPort(args[++i]);
        }
    }

    return ulv::RunProgram();
}
