/*
 * Paints a scaled picture of the device's LCD store with a red frame round the visible part. The
 * snapshot function supplies a Picture, usually built by capture; refresh stores it and asks for a
 * repaint. Both paintEvent and rendered go through draw, so a saved image matches the window. The
 * timer started in showEvent repeats refresh until hideEvent stops it.
 */
#include "host/qt/virtualscreen.h"

#include "lcd/cmlcd.h"
#include "lcd/cmlcdpix.h"

#include <QPainter>
#include <QTimer>

#include <utility>

namespace {
constexpr int refreshMs = 100;
constexpr int windowWidth = 102;
constexpr int windowHeight = 64;
} // namespace

VirtualScreen::VirtualScreen(Snapshot snapshot, QWidget* parent)
    : QWidget(parent, Qt::Window), snapshot(std::move(snapshot)), timer(new QTimer(this)) {
    setObjectName(QStringLiteral("Virtual screen"));
    setWindowTitle(tr("Velmo: Virtual screen"));
    setFixedSize(sizeHint());
    // draw covers the whole fixed area on each paint, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(timer, &QTimer::timeout, this, &VirtualScreen::refresh);
}

VirtualScreen::Picture VirtualScreen::capture(const CMLcd& cmlcd) {
    Picture p;
    p.image = QImage(screenWidth, screenHeight, QImage::Format_RGB32);
    const CMLcdPix* pix = cmlcd.getCMLcdFunc()->getCMLcdPix();
    // One dot spans e x e real pixels: with e = 3, dot (10, 5) is read at (30, 15).
    const int e = cmlcd.getExpansion();
    for (int y = 0; y < screenHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(p.image.scanLine(y));
        for (int x = 0; x < screenWidth; ++x) {
            // The dot's top-left real pixel: what the machine drew there, before the after-image.
            const int grey = 255 - pix->pgetReal(x * e, y * e);
            row[x] = qRgb(grey, grey, grey);
        }
    }
    p.origin = QPoint(cmlcd.getWindowX(), cmlcd.getWindowY());
    return p;
}

void VirtualScreen::refresh() {
    picture = snapshot();
    update();
}

void VirtualScreen::draw(QPainter& painter) const {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect all(0, 0, screenWidth * scale, screenHeight * scale);
    if (picture.image.isNull()) {
        painter.fillRect(all, Qt::white);
    } else {
        painter.drawImage(all, picture.image);
    }
    // The visible window, drawn just outside its dots so that none of them is hidden.
    painter.setPen(QPen(QColor(0xE0, 0x20, 0x20), 1));
    painter.setBrush(Qt::NoBrush);
    // With the origin at (10, 20) the outline runs from x = 19 to 224, while the dots fill 20 to
    // 223.
    painter.drawRect(picture.origin.x() * scale - 1, picture.origin.y() * scale - 1,
                     windowWidth * scale + 1, windowHeight * scale + 1);
}

QImage VirtualScreen::rendered() const {
    QImage image(screenWidth * scale, screenHeight * scale, QImage::Format_RGB32);
    QPainter painter(&image);
    draw(painter);
    return image;
}

void VirtualScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter);
}

void VirtualScreen::showEvent(QShowEvent*) {
    // Without this the old picture would stay until the first timer tick.
    refresh();
    timer->start(refreshMs);
}

void VirtualScreen::hideEvent(QHideEvent*) {
    timer->stop(); // nothing taken from the machine while nobody looks
}
