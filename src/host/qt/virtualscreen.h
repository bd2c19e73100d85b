#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>

class CMLcd;
class QTimer;

// View > Virtual screen: the device's whole 320 x 240 screen, with the visible 102 x 64
// window framed where the program has put it. Live while shown: it takes a picture a few
// times a second through the snapshot function, which holds the machine still meanwhile.
class VirtualScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int screenWidth = 320;
    static constexpr int screenHeight = 240;
    static constexpr int scale = 2; // window pixels per dot

    struct Picture {
        QImage image;  // screenWidth x screenHeight dots, grey as shown
        QPoint origin; // the visible window's top-left dot
    };
    using Snapshot = std::function<Picture()>;

    VirtualScreen(Snapshot snapshot, QWidget* parent);

    // The content store of cmlcd as a picture (the caller holds the machine still).
    static Picture capture(const CMLcd& cmlcd);
    // The picture as this window shows it, frame and all.
    QImage rendered() const;
    const Picture& current() const { return picture; }

    QSize sizeHint() const override { return {screenWidth * scale, screenHeight * scale}; }

public Q_SLOTS:
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void draw(QPainter& painter) const;

    Snapshot snapshot;
    Picture picture;
    QTimer* timer;
};
