#pragma once

// A desktop window on the offscreen platform, with its machine, and the emulation
// thread when a test starts it.

#include "directory/unixdirectory.h"
#include "filer/marloini.h"
#include "host/common/eventmutex.h"
#include "host/common/fontfiles.h"
#include "host/common/ftfontset.h"
#include "host/qt/qteframe.h"
#include "host/qt/qtetaviko.h"
#include "isa/assembler.h"
#include "option/option.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class DesktopFixture : public ::testing::Test {
public:
    // Makes the window with the settings given as KEY=VALUE pairs.
    void make(const std::vector<std::pair<std::string, std::string>>& set = {}) {
        for (const auto& [key, value] : set) {
            ASSERT_EQ(options.overrideValue(key.c_str(), value.c_str()),
                      Option::OverrideResult::Set)
                << key;
        }
        options.set_root_directory(root.root().c_str());
        fonts = std::make_unique<FtFontSet>(FontFiles::locate());
        frame = std::make_unique<QTEFrame>(options, mutex);
        local = std::make_unique<UnixDirectory>(options.get_root_directory());
        settings = std::make_unique<QSettings>(QString::fromStdString(root.path("velmo.conf")),
                                               QSettings::IniFormat);
        // Save states (the State menu's, the one kept at closing) stay in the test's folder.
        settings->setValue(QStringLiteral("state/folder"),
                           QString::fromStdString(root.path("states")));
        window = std::make_unique<QTETaviko>(frame.get(), local.get(), options, &ini, *fonts, mutex,
                                             *settings);
        window->show();
        QApplication::processEvents();
    }

    void TearDown() override {
        stop();
        window.reset();
        QApplication::processEvents();
    }

    void start() { emulation = std::thread(QTETaviko::thread_func, window.get()); }

    // Closes the window; the run loop ends and the thread is joined.
    void stop() {
        if (emulation.joinable()) {
            window->setSpeed(0); // a program still running gets its grace period at once
            window->close();
            emulation.join();
        }
    }

    // An .exf of source (its entry is "start") under the virtual root.
    std::string program(const std::string& name, const std::string& source) {
        Assembler as;
        EXPECT_TRUE(as.assembleText(source)) << (as.errors().empty() ? "" : as.errors()[0]);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(as.exf("start", &bytes));
        return root.write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Serves GUI events until cond holds; false after the time limit (a hang, not a speed).
    static bool waitUntil(const std::function<bool()>& cond, int limitMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Reads the machine with the emulation held still.
    template <typename F> auto held(F f) {
        const std::lock_guard<EventMutex> hold(mutex);
        return f();
    }

    uint64_t slices() {
        return held([&] { return window->getMachine().getSliceCount(); });
    }
    int state() {
        return held([&] { return *window->getMachine().getState(); });
    }
    unsigned byteAt(uint32_t address) {
        return held([&] {
            return static_cast<unsigned>(window->getMachine().getMemory().data()[address]);
        });
    }

    // A program that never ends (it spins), and one that counts its starts at 0x9000.
    static constexpr const char* spinner = ".org 0x8000\nstart: bra start\n";
    static constexpr const char* counter = ".org 0x8000\n"
                                           "start: mov (0x9000),d0\n"
                                           "       add 1,d0\n"
                                           "       mov d0,(0x9000)\n"
                                           "spin:  bra spin\n";

    TempDir root;
    Option options;
    MarloIni ini;
    EventMutex mutex;
    std::unique_ptr<FtFontSet> fonts;
    std::unique_ptr<QTEFrame> frame;
    std::unique_ptr<UnixDirectory> local;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<QTETaviko> window;
    std::thread emulation;
};
