/*
 * Checks what the desktop window tells its user: the key list, the about text and the window
 * title. The tests build the window with make() and read its strings directly; the title test also
 * calls start() before it opens programs, because the title follows the running state. The key
 * rows are checked twice, first as pairs and then as the HTML that the modal box has to show
 * unchanged.
 */
#include "desktopfixture.h"

#include "base/tavikostate.h"
#include "host/qt/helptexts.h"

#include <QMessageBox>
#include <QTimer>

namespace {

class Help : public DesktopFixture {};

// Help > Keys lists the device buttons with their keys and every menu entry with a shortcut.
TEST_F(Help, KeysListTheButtonsAndTheShortcuts) {
    make();
    const auto rows = window->keyRows();
    // Both halves of a row must match exactly, so a heading is found by its text with an empty
    // key.
    const auto has = [&](const QString& what, const QString& key) {
        for (const auto& r : rows) {
            if (r.first == what && r.second == key) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has(QStringLiteral("Device buttons"), QString()));
    EXPECT_TRUE(has(QStringLiteral("filer"), QStringLiteral("Z")));
    EXPECT_TRUE(has(QStringLiteral("enter"), QStringLiteral("W")));
    EXPECT_TRUE(has(QStringLiteral("left"), QStringLiteral("Left")));
    EXPECT_TRUE(has(QStringLiteral("File > Open..."), QStringLiteral("Ctrl+O")));
    EXPECT_TRUE(has(QStringLiteral("View > Full Screen"), QStringLiteral("F11")));
    // Either menu path will do, with or without the Zoom submenu in it.
    EXPECT_TRUE(has(QStringLiteral("View > Zoom > 3\u00d7"), QStringLiteral("Ctrl+3")) ||
                has(QStringLiteral("View > 3\u00d7"), QStringLiteral("Ctrl+3")));
    EXPECT_TRUE(has(QStringLiteral("Step Over"), QStringLiteral("F10")));
    EXPECT_TRUE(has(QStringLiteral("Set or clear a breakpoint"), QStringLiteral("F9")));
    const QString html = HelpTexts::keys(rows);
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Device buttons</b>")));

    // Help > Keys shows them; the box is modal and closed here.
    bool shown = false;
    // Queued before showKeys(), which returns once the box is closed: the callback runs in the
    // box's own event loop, and without accept() the test would hang there.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->objectName() == QLatin1String("Keys") && box->text() == html;
        box->accept();
    });
    window->showKeys();
    EXPECT_TRUE(shown);
}

TEST_F(Help, AboutTellsTheVersionLibrariesAndWhereThingsAre) {
    make();
    const QString about = window->aboutText();
    EXPECT_TRUE(about.contains(QStringLiteral("Velmo " VELMO_VERSION)));
    for (const QString& lib :
         {QStringLiteral("Qt "), QStringLiteral("SDL 2."), QStringLiteral("FreeType 2."),
          QStringLiteral("libpng 1."), QStringLiteral("giflib 5.")}) {
        EXPECT_TRUE(about.contains(lib)) << lib.toStdString();
    }
    EXPECT_TRUE(about.contains(QStringLiteral("LGPL")));
    // The text is HTML, so the path is compared in its escaped form.
    EXPECT_TRUE(about.contains(settings->fileName().toHtmlEscaped()));
    EXPECT_TRUE(about.contains(QStringLiteral("View &gt; Log")));
}

// The title names the program and its state.
TEST_F(Help, TheTitleShowsTheProgramAndItsState) {
    make();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmo"));
    start();
    window->openPath(QString::fromStdString(program("spin.exf", spinner)));
    // The state changes while the machine runs, so each poll refreshes the title before comparing
    // it.
    EXPECT_TRUE(waitUntil([&] {
        window->updateStatus();
        return window->windowTitle() == QStringLiteral("spin.exf (Running) \u2013 Velmo");
    })) << window->windowTitle().toStdString();
    // No polling here: setPaused() must have changed the title by the time it returns.
    window->setPaused(true);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("spin.exf (Paused) \u2013 Velmo"));
    window->setPaused(false);
    window->openPath(
        QString::fromStdString(std::string(VELMO_BINARY_DIR) + "/examples/drawing.exf"));
    EXPECT_TRUE(waitUntil([&] {
        window->updateStatus();
        return window->windowTitle() == QStringLiteral("drawing.exf (Ended) \u2013 Velmo");
    })) << window->windowTitle().toStdString();
}

} // namespace
