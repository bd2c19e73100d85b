#pragma once

#include "host/common/hostlcd.h"
#include "lcd/lcdimage.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// The LCD window. The emulation thread converts the shown levels into a grey image (level 0
// white, 255 black) in updateWindow, swaps it with the one on show under a small lock and
// asks the GUI thread to repaint; only the GUI thread paints.
//
// The machine draws at its own expansion; the window shows that picture at a whole factor of
// the 102 x 64 dots (the largest that fits, centred), scaled nearest-neighbour, so a change of
// zoom never touches what the machine drew and every dot stays a sharp square.
class QTELcd : public QWidget, public HostLcd {
    Q_OBJECT
public:
    static constexpr int dotsWide = 102;
    static constexpr int dotsHigh = 64;

    QTELcd(CMLcd* cmlcd, const FtFontSet& fonts, QWidget* parent);

    // Emulation thread (or the GUI thread holding the event mutex).
    void updateWindow() override;

    // Called at every frame update with the display's levels; changed is false when they are
    // the last update's. Set with the event mutex held; runs on the emulation thread.
    using FrameTap = std::function<void(const LcdImage& levels, bool changed)>;
    void setFrameTap(FrameTap tap) { frameTap = std::move(tap); }

    // GUI thread: a copy of the image on show as the machine drew it, and its size.
    QImage shownImage() const;
    QSize imageSize() const;
    // The picture as the window paints it: the shown image at the display factor.
    QImage displayedImage() const;
    // Frames painted so far.
    unsigned long getPaintCount() const { return paintCount; }

    // The zoom asked for (the size the window wants) and the factor shown, which is smaller
    // when the widget has less room.
    int getZoom() const { return zoom; }
    void setZoom(int factor);
    int displayFactor() const;
    // Where the picture lies in the widget.
    QRect displayRect() const;

    // The shown image scaled to width x height, each target pixel the source pixel under it.
    static QImage scaleNearest(const QImage& from, int width, int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {dotsWide, dotsHigh}; }

Q_SIGNALS:
    // A new frame is on show (GUI thread, after it was painted).
    void framePainted();

protected:
    void paintEvent(QPaintEvent* event) override;

private Q_SLOTS:
    void takeFrame();

private:
    LcdImage levels;                        // emulation thread
    FrameTap frameTap;                      // under the event mutex
    std::vector<unsigned char> shownLevels; // emulation thread: those of the last frame made
    QImage back;                            // emulation thread
    mutable std::mutex swapLock;
    QImage front;                // under swapLock
    unsigned long frontSerial{}; // under swapLock: counts the frames swapped in
    std::atomic<bool> repaintAsked{false};
    int zoom = 2; // GUI thread
    // GUI thread: the last scaled picture, kept while neither the frame nor the factor changes.
    mutable QImage scaled;
    mutable unsigned long scaledSerial = ~0UL;
    unsigned long paintCount = 0;
};
