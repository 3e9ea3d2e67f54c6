#include "gui/scala_file_loader.h"

#include "core/file_io.h"
#include "core/scala.h"
#include "gui/error_messages.h"
#include "gui/file_names.h"
#include "gui/special_files.h"

#include <exception>
#include <vector>

namespace harmovik {

namespace {

ScalaText readScalaText(const std::filesystem::path &path) {
    return {ShownPath(path.filename()).toStdString(), ReadWholeFile(path, kMaxScalaFileSize)};
}

} // namespace

ScalaLoad LoadScalaFiles(std::span<const std::filesystem::path> paths, SpecialFiles special) {
    try {
        ScalaFiles files = ScalaFilesToOpen(paths);
        if (special == SpecialFiles::Refuse) {
            std::vector<std::filesystem::path> chosen{files.scale};
            if (files.mapping)
                chosen.push_back(*files.mapping);
            if (QString refusal = SpecialFileRefusal(chosen); !refusal.isEmpty())
                return {std::nullopt, std::move(refusal)};
        }
        const ScalaText scale = readScalaText(files.scale);
        std::optional<ScalaText> mapping;
        if (files.mapping)
            mapping = readScalaText(*files.mapping);
        ScalaTuning tuning = ReadScalaTuning(scale, mapping);
        return {LoadedScala{std::move(files), std::move(tuning)}, {}};
    } catch (const std::exception &error) {
        return {std::nullopt, DanishErrorMessage(error)};
    }
}

} // namespace harmovik
