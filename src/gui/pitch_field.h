// The number field of the "Kammertone" dialog: hertz written in the
// window's locale, read with a point or a comma as the decimal separator
// whatever the locale, so that "442.5" typed under a Danish locale is not
// taken for 4425 or 442, nor "442,5" under an English one.
#pragma once

#include <QDoubleSpinBox>

namespace harmovik {

class PitchField : public QDoubleSpinBox {
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString &text, int &position) const override;
    double valueFromText(const QString &text) const override;

private:
    // `text` with either separator written as the locale's.
    QString withLocaleSeparator(QString text) const;
};

} // namespace harmovik
