/*
 * Keeps the full text and its link, and gives QLabel a cut and escaped version of them whenever
 * the text or the width changes.
 */
#include "host/qt/elidedlabel.h"

#include <QResizeEvent>

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode(mode) {
    // Ignored lets a layout make the label narrower than its size hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::RichText);
}

void ElidedLabel::setFullText(const QString& text, const QString& link) {
    if (text == full && link == href) {
        return;
    }
    full = text;
    href = link;
    setToolTip(full);
    // The size hint depends on the full text, so layouts have to ask for it again.
    updateGeometry();
    elide();
}

int ElidedLabel::fullWidth() const {
    const QMargins m = contentsMargins();
    return fontMetrics().horizontalAdvance(full) + m.left() + m.right() + 2 * margin();
}

QString ElidedLabel::shownText() const {
    return shown;
}

QSize ElidedLabel::sizeHint() const {
    return {fullWidth(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    // Takes off the same margins that fullWidth() adds.
    shown = fontMetrics().elidedText(full, mode, contentsRect().width() - 2 * margin());
    // Escaped only after the cut: otherwise an entity such as &amp; could be split, and its markup
    // would count towards the width.
    const QString escaped = shown.toHtmlEscaped();
    setText(href.isEmpty()
                ? escaped
                : QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), escaped));
}
