/*
 * Turns the machine's levels into grey images and paints them at a whole factor, across two
 * threads. updateWindow fills the back image without a lock, swaps it with the front under
 * swapLock and queues takeFrame, which asks for a repaint; paintEvent then draws whichever frame
 * is in front by that time. The scaled picture is cached, and frontSerial tells whether it is
 * still the current one.
 */
#include "host/qt/qtelcd.h"

#include "lcd/cmlcd.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

QTELcd::QTELcd(CMLcd* cmlcd, const FtFontSet& fonts, QWidget* parent)
    : QWidget(parent), HostLcd(cmlcd, fonts), zoom(cmlcd->getExpansion()) {
    // paintEvent covers the whole widget, picture and bezel, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The keyboard focus stays with the main window, which handles the device keys.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    updateWindow(); // the blank display until the first frame
    takeFrame();
}

void QTELcd::updateWindow() {
    LcdImage::convert(*cmlcd, levels);
    // Most frames show what the last one did: nothing to repaint then.
    const bool same = levels.levels == shownLevels && levels.width == front.width() &&
                      levels.height == front.height();
    if (frameTap) {
        // Ahead of the return below, so that unchanged updates reach the tap too.
        frameTap(levels, !same);
    }
    if (same) {
        return;
    }
    shownLevels = levels.levels;
    // After a swap, back is the older image and may still have the old size, so a new size takes
    // two changed frames to reach both images.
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
        ++frontSerial;
    }
    // One repaint asked at a time: frames made faster than the screen shows them replace
    // each other instead of filling the event queue.
    if (!repaintAsked.exchange(true)) {
        QMetaObject::invokeMethod(this, &QTELcd::takeFrame, Qt::QueuedConnection);
    }
}

void QTELcd::takeFrame() {
    // Cleared before update(), so a frame swapped in from here on asks for a repaint of its own.
    repaintAsked = false;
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

void QTELcd::setZoom(int factor) {
    zoom = std::clamp(factor, 1, CMLcd::maxExpansion);
    updateGeometry();
    update();
}

int QTELcd::displayFactor() const {
    // A 500 x 300 widget gives 500 / 102 = 4 and 300 / 64 = 4, so the factor is 4 and the picture
    // 408 x 256, placed at 46, 22. A widget smaller than the dots still gets 1.
    return std::max(1, std::min(width() / dotsWide, height() / dotsHigh));
}

QRect QTELcd::displayRect() const {
    const int f = displayFactor();
    const QSize size(dotsWide * f, dotsHigh * f);
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

QImage QTELcd::scaleNearest(const QImage& from, int width, int height) {
    QImage to(width, height, QImage::Format_RGB32);
    if (from.isNull() || width <= 0 || height <= 0) {
        to.fill(Qt::white);
        return to;
    }
    const QImage source = from.convertToFormat(QImage::Format_RGB32);
    // Integer arithmetic: a dot of e source pixels always becomes exactly its f target pixels.
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        // From 204 to 408 pixels, target columns 0 and 1 take source column 0, and 2 and 3 take
        // column 1.
        columns[static_cast<size_t>(x)] =
            static_cast<int>(static_cast<long long>(x) * source.width() / width);
    }
    for (int y = 0; y < height; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * source.height() / height);
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        auto* out = reinterpret_cast<QRgb*>(to.scanLine(y));
        for (int x = 0; x < width; ++x) {
            out[x] = in[columns[static_cast<size_t>(x)]];
        }
    }
    return to;
}

QImage QTELcd::displayedImage() const {
    const int f = displayFactor();
    const std::lock_guard<std::mutex> hold(swapLock);
    // The serial stands for the frame and the width for the factor. The lock is held while
    // scaling, so front cannot be swapped midway.
    if (scaledSerial != frontSerial || scaled.width() != dotsWide * f) {
        scaled = front.size() == QSize(dotsWide * f, dotsHigh * f)
                     ? front.copy()
                     : scaleNearest(front, dotsWide * f, dotsHigh * f);
        scaledSerial = frontSerial;
    }
    return scaled;
}

QSize QTELcd::sizeHint() const {
    return {dotsWide * zoom, dotsHigh * zoom};
}

void QTELcd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect at = displayRect();
    painter.drawImage(at, displayedImage());
    // Around the picture: the bezel.
    const QRegion around = QRegion(rect()) - QRegion(at);
    for (const QRect& r : around) {
        painter.fillRect(r, QColor(0x30, 0x30, 0x30));
    }
    ++paintCount;
    Q_EMIT framePainted();
}
