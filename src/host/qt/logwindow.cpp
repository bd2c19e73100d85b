/*
 * Collects lines from several logs and shows those from a chosen level up. A listener on each log
 * calls add(), which splits the text and queues it under a lock, on whatever thread wrote it. A
 * queued call then runs takePending() on the GUI thread, which moves the entries into the history
 * and the view. The history also keeps lines below the shown level, so that rebuild() can bring
 * them back when the level changes. The logs hold a callback into this window until detach()
 * removes it.
 */
#include "host/qt/logwindow.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
constexpr Log::LogLevel levels[] = {Log::LogLevel::Trace, Log::LogLevel::Info,
                                    Log::LogLevel::Warning, Log::LogLevel::Error};
} // namespace

LogWindow::LogWindow(QWidget* parent, std::vector<Log*> sources)
    : QWidget(parent, Qt::Window), sources(std::move(sources)), levelBox(new QComboBox(this)),
      view(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("Log"));
    setWindowTitle(tr("Velmo: Log"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The view has the same limit as the history; Qt drops its oldest blocks by itself.
    view->setMaximumBlockCount(static_cast<int>(maxEntries));
    view->setFont(QFont(QStringLiteral("monospace")));
    for (const Log::LogLevel level : levels) {
        levelBox->addItem(levelName(level), static_cast<int>(level));
    }
    // Index 1 is Info, which matches the initial value of shown. It is set before the connect, so
    // the handler does not run during construction.
    levelBox->setCurrentIndex(1);
    connect(levelBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        setShownLevel(static_cast<Log::LogLevel>(levelBox->itemData(i).toInt()));
    });
    auto* save = new QPushButton(tr("&Save..."), this);
    connect(save, &QPushButton::clicked, this, &LogWindow::saveAs);
    auto* clearButton = new QPushButton(tr("&Clear"), this);
    connect(clearButton, &QPushButton::clicked, this, &LogWindow::clear);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(tr("Show from:"), this));
    bar->addWidget(levelBox);
    bar->addStretch(1);
    bar->addWidget(clearButton);
    bar->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view);
    resize(640, 320);
    // Trace lines (every system call) are many: only while the window asks for them.
    listen(Log::LogLevel::Info);
}

LogWindow::~LogWindow() {
    detach();
}

// Sets the same callback on all sources again with the new threshold. The callback may run on the
// thread that writes the log, so it touches no widget and just calls add().
void LogWindow::listen(Log::LogLevel threshold) {
    for (Log* log : sources) {
        log->setListener(
            [this](Log::LogLevel l, const char* text) { add(l, QString::fromLocal8Bit(text)); },
            threshold);
    }
}

void LogWindow::detach() {
    for (Log* log : sources) {
        log->setListener({}, Log::LogLevel::Info);
    }
    // With the list empty, the destructor's second detach() and any later listen() do not touch
    // logs that may be gone by then.
    sources.clear();
}

QString LogWindow::levelName(Log::LogLevel level) {
    switch (level) {
    case Log::LogLevel::Trace:
        return tr("Trace");
    case Log::LogLevel::Info:
        return tr("Info");
    case Log::LogLevel::Warning:
        return tr("Warning");
    case Log::LogLevel::Error:
        return tr("Error");
    }
    // Reached for a value outside the four levels, which is shown as its number.
    return QString::number(static_cast<int>(level));
}

void LogWindow::add(Log::LogLevel level, const QString& text) {
    {
        const std::lock_guard<std::mutex> hold(pendingLock);
        // Messages bring their own line ends, some a blank line before them.
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            pending.push_back({level, line});
        }
    }
    // One queued call serves a whole burst: of 100 messages arriving before the GUI thread wakes,
    // the first finds false and posts the call, and the other 99 find true and post nothing.
    if (!takeAsked.exchange(true)) {
        QMetaObject::invokeMethod(this, &LogWindow::takePending, Qt::QueuedConnection);
    }
}

void LogWindow::takePending() {
    // The flag is cleared before the queue is taken. A message arriving in between posts one more
    // call, which may find nothing to do; cleared after the swap, it could leave a message waiting
    // until the next one came.
    takeAsked = false;
    std::vector<Entry> taken;
    {
        const std::lock_guard<std::mutex> hold(pendingLock);
        // The swap keeps the lock short: writers are not held up while the view is updated.
        taken.swap(pending);
    }
    for (Entry& e : taken) {
        // The view is served first because the entry is moved into the history next; the signal
        // below reads it from there.
        if (e.level >= shown) {
            view->appendPlainText(format(e));
        }
        lines.push_back(std::move(e));
        if (lines.size() > maxEntries) {
            lines.pop_front();
        }
        Q_EMIT added(lines.back().level, lines.back().text);
    }
}

QString LogWindow::format(const Entry& e) {
    return levelName(e.level) + QStringLiteral(": ") + e.text;
}

// Choosing Warning or Error still listens from Info, so those lines are kept and appear if the
// level is lowered later. Trace lines written while another level was chosen are not recovered.
void LogWindow::setShownLevel(Log::LogLevel level) {
    shown = level;
    // Trace lines are taken only while they are shown.
    listen(std::min(level, Log::LogLevel::Info));
    const int index = levelBox->findData(static_cast<int>(level));
    // Brings the box into line when the level is set from code. That fires the box's signal and
    // enters this method again, where the index already agrees, so it goes no deeper.
    if (index >= 0 && index != levelBox->currentIndex()) {
        levelBox->setCurrentIndex(index);
    }
    rebuild();
}

void LogWindow::rebuild() {
    view->clear();
    for (const Entry& e : lines) {
        if (e.level >= shown) {
            view->appendPlainText(format(e));
        }
    }
}

QString LogWindow::text() const {
    QString all;
    for (const Entry& e : lines) {
        if (e.level >= shown) {
            all += format(e) + QLatin1Char('\n');
        }
    }
    return all;
}

bool LogWindow::save(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return false;
    }
    const QByteArray bytes = text().toUtf8();
    // The write may stop in QFile's buffer, so flush() is needed for a full disk to show up as a
    // failure here.
    return file.write(bytes) == bytes.size() && file.flush();
}

// Messages still in the pending queue are not dropped and appear with the next takePending().
void LogWindow::clear() {
    lines.clear();
    view->clear();
}

void LogWindow::saveAs() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Save log"), folder + QStringLiteral("/velmo.log"), tr("Text (*.log *.txt)"));
    // An empty path means that the user cancelled, which is no error.
    if (!path.isEmpty() && !save(path)) {
        QMessageBox::warning(this, tr("Save log"), tr("Cannot write %1.").arg(path));
    }
}
