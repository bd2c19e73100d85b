#pragma once

#include <QLabel>
#include <QString>

// A one-line label that never asks for more room than it is given: its text is elided to
// its width, the whole text is its tooltip, and as a link it stays clickable when cut.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(Qt::TextElideMode mode, QWidget* parent);

    // Plain text; with link set, shown as a link to it.
    void setFullText(const QString& text, const QString& link = {});
    const QString& fullText() const { return full; }
    // The width the whole text needs.
    int fullWidth() const;
    // The text on show, without the link's markup.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    Qt::TextElideMode mode;
    QString full;
    QString href;
    QString shown;
};
