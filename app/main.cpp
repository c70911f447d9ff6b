// Program entry of the desktop crawler: one window, one event loop. The one argument is a
// report file to open at start-up; --help and --version answer without a window.
#include "app/errorhandler.h"
#include "app/mainwindow.h"
#include "app/programicon.h"
#include "app/startuparguments.h"
#include "app/tarnwickapplication.h"
#include "base/version.h"
#include "crawl/curlclient.h"
#include "settings/programfolder.h"

#include <cstdio>
#include <cstring>

namespace {

// Prints what the command line asks for instead of a window; false when the window should start.
bool answered(const StartupArguments& arguments, int& exitCode)
{
    switch (arguments.outcome) {
    case StartupArguments::Outcome::ExitOk:
        std::fputs(arguments.message.c_str(), stdout);
        exitCode = 0;
        return true;
    case StartupArguments::Outcome::UsageError:
        std::fputs(arguments.message.c_str(), stderr);
        exitCode = StartupArguments::kUsageExitCode;
        return true;
    case StartupArguments::Outcome::Run: break;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // --help and --version answer without a display, on a server too.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0
            || std::strcmp(argv[i], "--version") == 0) {
            const QCoreApplication core(argc, argv);
            int exitCode = 0;
            answered(parseStartupArguments(QCoreApplication::arguments()), exitCode);
            return exitCode;
        }
    }

    TarnwickApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnwick.Tarnwick"));
    QApplication::setWindowIcon(programIcon());

    const StartupArguments arguments = parseStartupArguments(QCoreApplication::arguments());
    if (int exitCode = 0; answered(arguments, exitCode))
        return exitCode;

    CurlClientFactory clients;
    MainWindow::Options options;
    options.programFolder = programFolder();
    options.clientFactory = &clients;
    options.startReport = arguments.report;
    MainWindow window(std::move(options));
    window.show();
    return app.exec();
}
