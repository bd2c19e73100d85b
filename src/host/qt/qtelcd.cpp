#include "host/qt/qtelcd.h"

#include "lcd/cmlcd.h"

#include <QPaintEvent>
#include <QPainter>

QTELcd::QTELcd(CMLcd* cmlcd, const FtFontSet& fonts, QWidget* parent)
    : QWidget(parent), HostLcd(cmlcd, fonts) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    updateWindow(); // the blank display until the first frame
    takeFrame();
}

void QTELcd::updateWindow() {
    LcdImage::convert(*cmlcd, levels);
    // Most frames show what the last one did: nothing to repaint then.
    if (levels.levels == shownLevels && levels.width == front.width() &&
        levels.height == front.height()) {
        return;
    }
    shownLevels = levels.levels;
    if (back.width() != levels.width || back.height() != levels.height) {
        // The screen's own format: painting then copies pixels without converting them.
        back = QImage(levels.width, levels.height, QImage::Format_RGB32);
    }
    const unsigned char* from = levels.levels.data();
    for (int y = 0; y < levels.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(back.scanLine(y));
        for (int x = 0; x < levels.width; ++x) {
            const int grey = 255 - from[x];
            row[x] = qRgb(grey, grey, grey);
        }
        from += levels.width;
    }
    {
        const std::lock_guard<std::mutex> hold(swapLock);
        std::swap(front, back);
    }
    // One repaint asked at a time: frames made faster than the screen shows them replace
    // each other instead of filling the event queue.
    if (!repaintAsked.exchange(true)) {
        QMetaObject::invokeMethod(this, &QTELcd::takeFrame, Qt::QueuedConnection);
    }
}

void QTELcd::takeFrame() {
    repaintAsked = false;
    const QSize size = imageSize();
    if (size != shownSize) {
        shownSize = size;
        updateGeometry();
        if (QWidget* top = window()) {
            top->adjustSize();
        }
    }
    update();
}

QImage QTELcd::shownImage() const {
    const std::lock_guard<std::mutex> hold(swapLock);
    return front.copy();
}

QSize QTELcd::imageSize() const {
    const std::lock_guard<std::mutex> hold(swapLock);
    return front.size();
}

QSize QTELcd::sizeHint() const {
    return shownSize.isValid() ? shownSize : QSize(102, 64);
}

void QTELcd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    {
        const std::lock_guard<std::mutex> hold(swapLock);
        painter.drawImage(QRect(QPoint(0, 0), front.size()), front);
        // Where the window is wider than the display (a wide tool bar), the rest is background.
        const QRect rest = rect().adjusted(front.width(), 0, 0, 0);
        if (!rest.isEmpty()) {
            painter.fillRect(rest, palette().window());
        }
        const QRect below = rect().adjusted(0, front.height(), 0, 0);
        if (!below.isEmpty()) {
            painter.fillRect(below, palette().window());
        }
    }
    ++paintCount;
    Q_EMIT framePainted();
}
