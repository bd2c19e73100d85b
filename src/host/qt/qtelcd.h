#pragma once

#include "host/common/hostlcd.h"
#include "lcd/lcdimage.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <vector>

// The LCD window. The emulation thread converts the shown levels into a grey image (level 0
// white, 255 black) in updateWindow, swaps it with the one on show under a small lock and
// asks the GUI thread to repaint; only the GUI thread paints. The image is drawn at one
// logical pixel per real pixel, scaled without smoothing on high-DPI screens, whether the
// window has the focus or not.
class QTELcd : public QWidget, public HostLcd {
    Q_OBJECT
public:
    QTELcd(CMLcd* cmlcd, const FtFontSet& fonts, QWidget* parent);

    // Emulation thread (or the GUI thread holding the event mutex).
    void updateWindow() override;

    // GUI thread: a copy of the image on show, and its size.
    QImage shownImage() const;
    QSize imageSize() const;
    // Frames painted so far.
    unsigned long getPaintCount() const { return paintCount; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // A new frame is on show (GUI thread, after it was painted).
    void framePainted();

protected:
    void paintEvent(QPaintEvent* event) override;

private Q_SLOTS:
    void takeFrame();

private:
    LcdImage levels;                        // emulation thread
    std::vector<unsigned char> shownLevels; // emulation thread: those of the last frame made
    QImage back;                            // emulation thread
    mutable std::mutex swapLock;
    QImage front;    // under swapLock
    QSize shownSize; // GUI thread: the size the widget was laid out for
    std::atomic<bool> repaintAsked{false};
    unsigned long paintCount = 0;
};
