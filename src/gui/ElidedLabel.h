// A one-line label whose text may be longer than its place: it shows as
// much as fits, ending in "…", and never asks its window to grow for a long
// text. The whole text stays the label's text (what a screen reader reads)
// and is its tool tip while it is cut short.
#pragma once

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    // `widestChars`: the width, in average characters, the label asks for
    // at most when its window is laid out.
    explicit ElidedLabel(int widestChars, QWidget *parent = nullptr);

    // The text, and the whole of it as the tool tip when it does not fit.
    void setFullText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateToolTip();
    int widestChars_;
};
