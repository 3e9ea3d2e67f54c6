#include "gui/pitch_field.h"

namespace harmovik {

QString PitchField::withLocaleSeparator(QString text) const {
    const QString own = locale().decimalPoint();
    // A locale whose separator is neither is left to read its own.
    if (own != QLatin1String(".") && own != QLatin1String(","))
        return text;
    const QChar other = own == QLatin1String(".") ? QLatin1Char(',') : QLatin1Char('.');
    text.replace(other, own.front());
    return text;
}

QValidator::State PitchField::validate(QString &text, int &position) const {
    // The field shows what it reads: the separator typed becomes the
    // locale's, in place.
    text = withLocaleSeparator(text);
    return QDoubleSpinBox::validate(text, position);
}

double PitchField::valueFromText(const QString &text) const {
    return QDoubleSpinBox::valueFromText(withLocaleSeparator(text));
}

} // namespace harmovik
