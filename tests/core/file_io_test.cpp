// Writing a file whole or not at all, and reading one with a size limit.
#include "core/file_io.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace harmovik {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed with everything in it afterwards.
class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device entropy;
        folder_ = fs::temp_directory_path() / ("harmovik-file-io-" + std::to_string(entropy()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path at(const std::string &name) const { return folder_ / name; }

    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder_))
            names.insert(entry.path().filename().string());
        return names;
    }

    static std::string contents(const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void put(const fs::path &path, const std::string &text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // The FileError a call throws, or a failure when it throws none.
    template <typename Call> static std::string errorOf(Call call) {
        try {
            call();
        } catch (const FileError &e) {
            return e.what();
        }
        ADD_FAILURE() << "no FileError";
        return {};
    }

    fs::path folder_;
};

TEST_F(FileIoTest, WritesBytesExactlyAndLeavesNothingElse) {
    // A NUL, a CR LF and a byte above 127 must pass untouched on every system.
    const std::vector<std::uint8_t> bytes = {'R', 0, '\r', '\n', 255, 127, '\n'};
    WriteFileReplacing(at("out.wav"), bytes);
    EXPECT_EQ(contents(at("out.wav")), std::string("R\0\r\n\xff\x7f\n", 7));
    EXPECT_EQ(entries(), std::set<std::string>{"out.wav"});
}

TEST_F(FileIoTest, ReplacesALongerFileWhole) {
    put(at("tuning.scl"), std::string(5000, 'x'));
    WriteFileReplacing(at("tuning.scl"), std::string_view("! short\n"));
    EXPECT_EQ(contents(at("tuning.scl")), "! short\n");
    WriteFileReplacing(at("tuning.scl"), std::span<const std::uint8_t>{});
    EXPECT_EQ(fs::file_size(at("tuning.scl")), 0u);
    EXPECT_EQ(entries(), std::set<std::string>{"tuning.scl"});
}

TEST_F(FileIoTest, UnwritablePlacesGiveThePathAndTheReason) {
    put(at("plain"), "a file, not a folder");
    struct Case {
        fs::path path;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {at("missing") / "out.wav", "No such file or directory"},
        {at("plain") / "out.wav", "Not a directory"},
    };
    for (const Case &c : cases) {
        const std::string message = errorOf([&] { WriteFileReplacing(c.path, "data"); });
        EXPECT_EQ(message, c.path.string() + ": " + c.reason);
    }
    EXPECT_EQ(entries(), std::set<std::string>{"plain"});
}

TEST_F(FileIoTest, AFolderInTheWayIsKeptAndTheTemporaryFileRemoved) {
    fs::create_directory(at("out.wav"));
    put(at("out.wav") / "inside", "kept");
    const std::string message = errorOf([&] { WriteFileReplacing(at("out.wav"), "data"); });
    EXPECT_EQ(message.rfind(at("out.wav").string() + ": ", 0), 0u) << message;
    EXPECT_GT(message.size(), at("out.wav").string().size() + 2) << "a reason follows";
    EXPECT_EQ(entries(), std::set<std::string>{"out.wav"});
    EXPECT_EQ(contents(at("out.wav") / "inside"), "kept");
}

TEST_F(FileIoTest, ReadsAWholeFileUpToTheLimit) {
    const std::string text = std::string("12\0 tones\r\n", 11) + std::string(100000, 'a');
    put(at("big.scl"), text);
    EXPECT_EQ(ReadWholeFile(at("big.scl"), text.size()), text);
    EXPECT_EQ(ReadWholeFile(at("big.scl"), 1024 * 1024), text);
    put(at("empty.scl"), "");
    EXPECT_EQ(ReadWholeFile(at("empty.scl"), 0), "");
}

TEST_F(FileIoTest, RefusesWhatItCannotOrMayNotRead) {
    put(at("big.scl"), std::string(100001, 'a'));
    fs::create_directory(at("folder.scl"));
    struct Case {
        fs::path path;
        std::size_t maxSize;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {at("big.scl"), 100000, "the file is larger than 100000 bytes"},
        {at("missing.scl"), 100000, "No such file or directory"},
        {at("folder.scl"), 100000, "Is a directory"},
    };
    for (const Case &c : cases) {
        const std::string message = errorOf([&] { ReadWholeFile(c.path, c.maxSize); });
        EXPECT_EQ(message, c.path.string() + ": " + c.reason);
    }
}

} // namespace
} // namespace harmovik
