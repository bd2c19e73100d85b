// Key press to screen on the desktop: the time from a host key event to the first painted
// frame whose key-name area shows the demo's echo of it. Runs on Qt's offscreen platform
// unless a display is set; the demo runs at 100 % on the host's clock.
#include "directory/unixdirectory.h"
#include "filer/marloini.h"
#include "host/common/eventmutex.h"
#include "host/common/fontfiles.h"
#include "host/common/ftfontset.h"
#include "host/qt/qteframe.h"
#include "host/qt/qtelcd.h"
#include "host/qt/qtetaviko.h"
#include "option/option.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Serves GUI events for ms milliseconds.
void serve(int ms) {
    // Each pass gives Qt at most about 1 ms and then sleeps 200 us, which leaves host time to the
    // emulation thread. The deadline is tested only between passes, so the call can run slightly
    // over ms.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The demo's key-name area (dots 30..52 by 39..50), as shown.
QImage keyArea(const QTELcd& lcd, int e) {
    // Scales the inclusive dot ranges by the expansion e: 52 - 30 + 1 = 23 dots wide, 50 - 39 + 1
    // = 12 high. At e = 2 this copies 46 by 24 pixels from (60, 78).
    return lcd.shownImage().copy(30 * e, 39 * e, 23 * e, 12 * e);
}

void KeyToScreen(benchmark::State& state) {
    QTemporaryDir root;
    Option options;
    options.set_root_directory(root.path().toLocal8Bit().constData());
    FtFontSet fonts(FontFiles::locate());
    EventMutex mutex;
    QTEFrame frame(options, mutex);
    UnixDirectory local(options.get_root_directory());
    MarloIni ini;
    QSettings settings(root.filePath(QStringLiteral("velmo.conf")), QSettings::IniFormat);
    QTETaviko window(&frame, &local, options, &ini, fonts, mutex, settings);
    window.show();
    window.load(VELMO_BINARY_DIR "/examples/demo.exf");
    std::thread emulation(QTETaviko::thread_func, &window);
    // Gives the demo a second to start and paint, so the first picture taken as before is a
    // settled one.
    serve(1000);
    const int e = options.get_expansion();
    QTELcd& lcd = *window.getLcd();
    bool right = true;
    double worst = 0;
    for (auto _ : state) {
        const QImage before = keyArea(lcd, e);
        // The key alternates because the loop below ends only when the key-name area changes; the
        // same key again could echo the same picture.
        const int key = right ? Qt::Key_Right : Qt::Key_Left;
        right = !right;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        const auto t0 = Clock::now();
        QApplication::sendEvent(&window, &press);
        unsigned long painted = lcd.getPaintCount();
        for (;;) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            // The area is copied and compared only after a new paint, which keeps the polling
            // cheap.
            if (lcd.getPaintCount() != painted) {
                painted = lcd.getPaintCount();
                if (keyArea(lcd, e) != before) {
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        worst = std::max(worst, took);
        // UseManualTime reports just this value, in seconds, so the key release and the settling
        // time below stay out of the result.
        state.SetIterationTime(took);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&window, &release);
        serve(300); // the after-image settles
    }
    state.counters["worst_ms"] = worst * 1000;
    window.close();
    emulation.join();
}
// The count is fixed because the library would otherwise choose it from the manual time alone,
// blind to the 300 ms each round spends settling.
BENCHMARK(KeyToScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when QApplication is constructed, so this must come first. The last
    // argument 0 keeps a QT_QPA_PLATFORM that the user has already set.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
