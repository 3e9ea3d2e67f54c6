// The function harmovik_svg.so exports (gui/svg_module.h): Qt's SVG
// generator behind a plain paint device.
#include "gui/svg_module.h"

#include <QRect>
#include <QSvgGenerator>

extern "C" __attribute__((visibility("default"))) QPaintDevice *
harmovik_make_svg_writer(QIODevice *output, QSize size, const QString &title,
                         const QString &description) {
    auto *generator = new QSvgGenerator;
    generator->setOutputDevice(output);
    generator->setSize(size);
    generator->setViewBox(QRect(QPoint(0, 0), size));
    generator->setTitle(title);
    generator->setDescription(description);
    return generator;
}

namespace {
// The exported function has the type the program calls it through.
[[maybe_unused]] harmovik::MakeSvgWriter *const kWriterType = &harmovik_make_svg_writer;
} // namespace
