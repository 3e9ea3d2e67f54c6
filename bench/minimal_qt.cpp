// The yardstick for Harmovik's start-up: a plain Qt Widgets program with the
// toolkit's Danish translation loaded that shows a window of the same
// content as Harmovik's main window (its frames, labels, bars, boxes and
// buttons, in the same font and places), with none of its logic, started and
// measured the same way. What Harmovik needs beyond this is its own cost.
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTranslator>
#include <QWidget>

#include <array>

namespace {

QFont windowFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

struct Place {
    int x, y, w, h;
    const char *text;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_da"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);

    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.setFixedSize(701, 493);
    window.setFont(windowFont(11));

    const std::array<Place, 3> frames = {{{528, 16, 161, 185, "Spil en ..."},
                                          {40, 208, 201, 145, "A = 440Hz"},
                                          {256, 208, 185, 145, "A = 415Hz C = 249 Hz (Barok)"}}};
    for (const Place &p : frames)
        (new QGroupBox(QString::fromUtf8(p.text), &window))->setGeometry(p.x, p.y, p.w, p.h);

    const std::array<Place, 18> labels = {{
        {18, 14, 41, 13, "Volumen"},
        {18, 76, 40, 13, "Længde"},
        {184, 31, 49, 13, "60"},
        {184, 94, 32, 13, "500 ms"},
        {280, 64, 56, 24, "Ligesvævende stemning"},
        {24, 136, 20, 13, "C"},
        {64, 136, 20, 13, "C#"},
        {104, 136, 20, 13, "D"},
        {144, 136, 20, 13, "D#"},
        {184, 136, 20, 13, "E"},
        {224, 136, 20, 13, "F"},
        {264, 136, 20, 13, "F#"},
        {304, 136, 20, 13, "G"},
        {344, 136, 20, 13, "G#"},
        {384, 136, 20, 13, "A"},
        {424, 136, 20, 13, "A#"},
        {464, 136, 20, 13, "H"},
        {560, 320, 134, 13, "TRANSPONER MELODIEN"},
    }};
    for (const Place &p : labels) {
        auto *label = new QLabel(QString::fromUtf8(p.text), &window);
        // The tuning's name, in the larger type.
        if (&p == &labels[4])
            label->setFont(windowFont(19));
        label->move(p.x, p.y);
        label->adjustSize();
    }

    (new QScrollBar(Qt::Horizontal, &window))->setGeometry(16, 30, 150, 16);
    (new QScrollBar(Qt::Horizontal, &window))->setGeometry(16, 92, 150, 16);
    (new QScrollBar(Qt::Vertical, &window))->setGeometry(536, 312, 17, 121);

    for (int p = 0; p < 12; ++p)
        (new QLineEdit(QStringLiteral("261.6"), &window))->setGeometry(24 + 40 * p, 160, 33, 21);

    const std::array<Place, 17> buttons = {{
        {48, 232, 185, 25, "Wohltemperierte"},
        {48, 264, 185, 25, "Pytagoræisk"},
        {48, 296, 185, 25, "Ren"},
        {48, 320, 185, 25, "Ligesvævende"},
        {264, 232, 169, 25, "Wohltemperierte"},
        {264, 264, 169, 25, "Pytagoræisk"},
        {264, 296, 169, 25, "Ren"},
        {264, 320, 169, 25, "Ligesvævende"},
        {544, 40, 129, 41, "Skala"},
        {544, 88, 129, 41, "Treklang"},
        {544, 136, 129, 41, "Kadence"},
        {40, 384, 89, 25, "Gem stemning 1"},
        {136, 384, 105, 25, "Indsæt stemning 1"},
        {352, 384, 89, 25, "Ryd stemning 1"},
        {40, 424, 89, 25, "Gem stemning 2"},
        {136, 424, 105, 25, "Indsæt stemning 2"},
        {352, 424, 89, 25, "Ryd stemning 2"},
    }};
    for (const Place &p : buttons)
        (new QPushButton(QString::fromUtf8(p.text), &window))->setGeometry(p.x, p.y, p.w, p.h);
    (new QLineEdit(QStringLiteral("Min Skala 1"), &window))->setGeometry(256, 384, 81, 21);
    (new QLineEdit(QStringLiteral("Min Skala 2"), &window))->setGeometry(256, 424, 81, 21);
    auto *key = new QLineEdit(QStringLiteral(" C"), &window);
    key->setGeometry(584, 352, 81, 37);
    key->setFont(windowFont(24));

    window.show();
    return QApplication::exec();
}
