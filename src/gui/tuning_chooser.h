// The one tuning chooser every window offers, with one set of captions:
// "Ingen" where a window may choose none, "Arbejdsstemning", the stores as
// "Stemning 1: <name>" or "Stemning 2 (tom)" (an empty store shown but not
// choosable), the eight built-ins and the historical temperaments by their
// titles, the Scala files the window has read as "Fil: <title>", and "Fra
// fil...". A window says which of these groups it offers; the chooser reads
// the stores from the session, and its accessible name and value (the
// chosen caption) are Danish, for a screen reader.
#pragma once

#include "core/session.h"
#include "core/tuning_choice.h"

#include <QComboBox>
#include <QString>

#include <vector>

namespace harmovik {

class TuningChooser : public QComboBox {
    Q_OBJECT

public:
    // The groups beside the tunings by name.
    struct Entries {
        bool none = false;   // "Ingen" first
        bool working = true; // "Arbejdsstemning"
        bool stores = false; // the two stores
        bool files = false;  // the files read, and "Fra fil..."
    };

    // `session` must outlive the chooser.
    TuningChooser(const TuningSession &session, Entries entries, const QString &accessibleName,
                  QWidget *parent = nullptr);

    // The entry chosen.
    TuningChoice choice() const;
    // Shows `choice` as chosen, without telling; false, and nothing changed,
    // when it is no choosable entry.
    bool setChoice(const TuningChoice &choice);
    // Back to the entry chosen before the last one a person chose: for a
    // "Fra fil..." that was cancelled or refused.
    void restore();

    // The titles of the files the window has read, TuningChoice::file
    // indexing them.
    void setFileTitles(std::vector<QString> titles);
    // Reads the stores again. Either call keeps the choice where it is still
    // choosable, and falls back to the first entry where it is not.
    void refresh();

    QString captionOf(const TuningChoice &choice) const;

signals:
    // A person (or a program's setCurrentIndex) chose another entry: a
    // tuning, or "Fra fil...", after which the window sets the file it read
    // as the choice, or calls restore().
    void chosen();

private:
    void fill();
    bool choosable(int row) const;
    void indexChanged(int row);

    const TuningSession &session_;
    Entries entries_;
    std::vector<QString> fileTitles_;
    std::vector<TuningChoice> rows_; // by row; a separator's row holds none()
    int shown_ = -1;                 // the row last chosen
    TuningChoice before_;            // the choice before it
};

} // namespace harmovik
