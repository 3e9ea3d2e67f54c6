#include "gui/svg_module.h"

#include "core/loadable_module.h"

#include <stdexcept>
#include <string>

namespace harmovik {

namespace {

struct LoadedWriter {
    MakeSvgWriter *make = nullptr;
    std::string error;
};

LoadedWriter LoadWriter() {
    LoadedWriter loaded;
    const LoadedModule module = OpenModule(kSvgModuleFile);
    loaded.make =
        reinterpret_cast<MakeSvgWriter *>(ModuleSymbol(module, kMakeSvgWriter, loaded.error));
    return loaded;
}

} // namespace

std::unique_ptr<QPaintDevice> OpenSvgWriter(QIODevice &output, QSize size, const QString &title,
                                            const QString &description) {
    static const LoadedWriter writer = LoadWriter();
    if (writer.make == nullptr)
        throw std::runtime_error("cannot load the SVG writer: " + writer.error);
    return std::unique_ptr<QPaintDevice>(writer.make(&output, size, title, description));
}

} // namespace harmovik
