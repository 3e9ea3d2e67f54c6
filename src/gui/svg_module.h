// Qt's SVG writer as a module of its own (harmovik_svg.so), opened with the
// dynamic loader when a picture is first saved as SVG, so that neither the
// window nor the other display-free modes load Qt SVG.
#pragma once

#include <QIODevice>
#include <QPaintDevice>
#include <QSize>
#include <QString>

#include <memory>

namespace harmovik {

inline constexpr const char *kSvgModuleFile = "harmovik_svg.so";

// Makes a new SVG writer, which the caller owns and deletes: a paint device
// that writes to `output` a document of `size` (its view box the same), with
// a title and a description.
using MakeSvgWriter = QPaintDevice *(QIODevice *output, QSize size, const QString &title,
                                     const QString &description);
inline constexpr const char *kMakeSvgWriter = "harmovik_make_svg_writer";

// The module's writer; throws std::runtime_error when the module cannot be
// opened.
std::unique_ptr<QPaintDevice> OpenSvgWriter(QIODevice &output, QSize size, const QString &title,
                                            const QString &description);

} // namespace harmovik
