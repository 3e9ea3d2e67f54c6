// Two octaves of piano keys, C to H and C to H (slots 0 to 23 of the
// table), on which a chord is chosen: a click toggles a note; from the
// keyboard the arrows move between notes and Enter toggles the one marked.
#pragma once

#include "core/listening.h"

#include <QWidget>

class KeyboardStrip : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardStrip(QWidget *parent = nullptr);

    const harmovik::StripNotes &notes() const { return notes_; }
    void setNotes(const harmovik::StripNotes &notes);
    // The note the keyboard's Enter toggles.
    int marked() const { return cursor_; }
    void setMarked(int slot);
    // The key under a point of the widget, -1 outside every key.
    int slotAt(QPoint point) const;
    // Where a slot's key is drawn, for clicking it.
    QRect keyRect(int slot) const;

    // A key's note as a screen reader speaks it: "Cis eller Des", and for
    // the upper octave "C i øverste oktav"; empty outside 0..23.
    static QString spokenKey(int slot);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void notesChanged(const harmovik::StripNotes &notes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void toggle(int slot);
    void describe();
    // Tells a screen reader which key is marked, as the focus in the group.
    void tellMarked();

    harmovik::StripNotes notes_{};
    int cursor_ = 0;
};
