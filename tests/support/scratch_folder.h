// A fresh folder for a test that writes files: made under the system's
// temporary folder with a random name, so that runs at once do not meet,
// and removed with everything in it when the object goes, also after a
// failed assertion.
#pragma once

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <system_error>

namespace harmovik::testing {

class ScratchFolder {
public:
    // `prefix` names the test in the folder's name: "harmovik-cli-".
    explicit ScratchFolder(const std::string &prefix)
        : path_(std::filesystem::temp_directory_path() /
                (prefix + std::to_string(std::random_device()()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }

    // The names of what it holds, its subfolders not entered.
    std::set<std::string> names() const {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(path_))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

} // namespace harmovik::testing
