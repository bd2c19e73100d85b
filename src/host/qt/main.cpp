// velmo: the desktop program. Start-up and shutdown in a fixed order: the configuration, the
// frame clock, the virtual root, the window (which is the machine), the file named on the
// command line, the emulation thread; at the end the thread is joined before anything it
// uses is torn down.
#include "directory/unixdirectory.h"
#include "host/common/eventmutex.h"
#include "host/common/fonterror.h"
#include "host/common/fontfiles.h"
#include "host/common/ftfontset.h"
#include "host/common/unixuserfile.h"
#include "host/qt/configproblems.h"
#include "host/qt/desktopoptions.h"
#include "host/qt/preferences.h"
#include "host/qt/qteframe.h"
#include "host/qt/qtetaviko.h"
#include "log/log.h"

#include <QApplication>
#include <QSettings>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int exitUsage = 1;

int run(QApplication& app, const DesktopOptions& options) {
    UnixUserFile user;
    if (!options.configure(user)) {
        return exitUsage;
    }
    // The desktop's preferences over option.cfg; the command line over both.
    QSettings desktopSettings;
    std::vector<std::string> keep;
    for (const auto& [key, value] : options.settings) {
        keep.push_back(key);
    }
    if (!options.root.empty()) {
        keep.emplace_back("Common.Directory.RootDirectory");
    }
    Preferences::apply(desktopSettings, user.getOption(), keep);
    const std::vector<std::string> problems =
        ConfigProblems::find(user.getOptionPath(), user.getOption());
    // A root that cannot be used is told; the program runs without drive b:.
    const std::string rootProblem = ConfigOptions::rootProblem(user.getOption());
    if (!rootProblem.empty()) {
        std::fprintf(stderr, "velmo: %s\n", rootProblem.c_str());
        user.getOption().set_root_directory("");
    }
    const Option& settings = user.getOption();
    std::unique_ptr<FtFontSet> fonts;
    try {
        fonts = std::make_unique<FtFontSet>(FontFiles::locate());
    } catch (const FontError& e) {
        std::fprintf(stderr, "velmo: %s\n", e.what());
        return exitUsage;
    }
    EventMutex eventmutex;
    QTEFrame frame(settings, eventmutex);
    UnixDirectory localDirectory(settings.get_root_directory());
    int status = 0;
    {
        QTETaviko window(&frame, &localDirectory, settings, &user.getMarloIni(), *fonts, eventmutex,
                         desktopSettings);
        if (!options.file.empty()) {
            window.load(options.file.c_str()); // before the emulation thread exists
        }
        window.show();
        window.setOptionFile(user.getOptionPath());
        window.reportProblems(problems);
        std::thread emulation(QTETaviko::thread_func, &window);
        status = app.exec();
        // Closing the window asked the machine to stop: the loop ends at once when no
        // program runs, else when the program ends or after the grace period.
        emulation.join();
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG, which a device program sees as a full
    // disk, instead of the signal ending the desktop with the program's other files unwritten.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmo"));
    QApplication::setApplicationName(QStringLiteral("velmo"));
    QApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    int status = 0;
    try {
        const auto options = DesktopOptions::parse(argc, argv);
        status = options ? run(app, *options) : 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "velmo: %s\n", e.what());
        status = exitUsage;
    }
    Log::getInstance()->freeLogOutput();
    return status;
}
