// Which files a tuning comes from: the mapping found beside a scale, and a
// scale and mapping given in any order.
#include "core/scala_paths.h"

#include "core/scala_error.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace harmovik {
namespace {

namespace fs = std::filesystem;

class FindMappingBesideTest : public ::testing::Test {
protected:
    void touch(const std::string &name) { std::ofstream(folder_ / name) << "!\n"; }
    const testing::ScratchFolder scratch_{"harmovik-scala-paths-"};
    const fs::path &folder_ = scratch_.path();
};

TEST_F(FindMappingBesideTest, FindsTheMappingOfTheSameNameInAnyLetterCase) {
    const struct {
        std::vector<std::string> files; // the scale first
        std::optional<std::string> found;
    } cases[] = {
        {{"tune.scl", "tune.kbm"}, "tune.kbm"},
        {{"UP.SCL", "UP.KBM"}, "UP.KBM"},
        {{"tune.scl", "tune.Kbm"}, "tune.Kbm"},
        // The exact lower-case spelling wins over every other one.
        {{"tune.scl", "tune.KBM", "tune.Kbm", "tune.kbm"}, "tune.kbm"},
        {{"UP.SCL", "UP.kbm", "UP.KBM"}, "UP.kbm"},
        {{"tune.scl"}, std::nullopt},
        {{"tune.scl", "other.kbm", "tune.kbm.bak", "tune.scl.kbm"}, std::nullopt},
        // The base name itself keeps its letter case.
        {{"tune.scl", "TUNE.kbm"}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.files.back());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const std::string &name : c.files)
            touch(name);
        const std::optional<fs::path> found = FindMappingBeside(folder_ / c.files.front());
        ASSERT_EQ(found.has_value(), c.found.has_value());
        if (found) {
            EXPECT_EQ(*found, folder_ / *c.found);
        }
    }
}

TEST_F(FindMappingBesideTest, TakesOnlyARegularFileOrALinkToOne) {
    touch("tune.scl");
    fs::create_directory(folder_ / "tune.kbm");
    EXPECT_EQ(FindMappingBeside(folder_ / "tune.scl"), std::nullopt);
    fs::remove(folder_ / "tune.kbm");
    touch("elsewhere.txt");
    fs::create_symlink(folder_ / "elsewhere.txt", folder_ / "tune.KBM");
    EXPECT_EQ(FindMappingBeside(folder_ / "tune.scl"), folder_ / "tune.KBM");
}

// A file named as a scale's mapping would be found beside it once written,
// whether it is there yet or not; the folder counts however it is spelt.
TEST_F(FindMappingBesideTest, TellsAFileThatIsOrWouldBecomeTheMappingBeside) {
    fs::create_directory(folder_ / "sub");
    touch("tune.scl");
    touch("tune.KBM");
    const struct {
        const char *file; // in the folder unless it says otherwise
        bool beside;
    } cases[] = {
        {"tune.kbm", true},        {"tune.Kbm", true},      {"tune.KBM", true},
        {"sub/../tune.kbm", true}, {"./tune.kbm", true},    {"TUNE.kbm", false},
        {"tune.kbm.bak", false},   {"tune.scl.kbm", false}, {"tune.syx", false},
        {"tune.scl", false},       {"sub/tune.kbm", false}, {"missing/tune.kbm", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsMappingBeside(folder_ / "tune.scl", folder_ / c.file), c.beside) << c.file;
        // The scale's own folder in another spelling.
        EXPECT_EQ(IsMappingBeside(folder_ / "sub" / ".." / "tune.scl", folder_ / c.file), c.beside)
            << c.file;
    }
    // Relative to the working folder: a name without a folder lies in it.
    const fs::path previous = fs::current_path();
    fs::current_path(folder_);
    EXPECT_TRUE(IsMappingBeside("tune.scl", "tune.kbm"));
    EXPECT_TRUE(IsMappingBeside("tune.scl", folder_ / "tune.KBM"));
    EXPECT_FALSE(IsMappingBeside("sub/tune.scl", "tune.kbm"));
    EXPECT_TRUE(IsMappingBeside("sub/tune.scl", "sub/tune.kbm"));
    fs::current_path(previous);
}

TEST(SortScalaFiles, TellsTheFilesApartBySuffixInAnyOrder) {
    const struct {
        std::vector<fs::path> paths;
        fs::path scale;
        std::optional<fs::path> mapping;
    } cases[] = {
        {{"foo.scl"}, "foo.scl", std::nullopt},
        {{"foo.scl", "foo.kbm"}, "foo.scl", fs::path("foo.kbm")},
        {{"foo.kbm", "foo.scl"}, "foo.scl", fs::path("foo.kbm")},
        {{"d/Other.KBM", "e/UP.SCL"}, "e/UP.SCL", fs::path("d/Other.KBM")},
        {{"bad\xff\xfename.scl"}, "bad\xff\xfename.scl", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.paths.front().string());
        const ScalaFiles files = SortScalaFiles(c.paths);
        EXPECT_EQ(files.scale, c.scale);
        EXPECT_EQ(files.mapping, c.mapping);
    }
}

TEST(SortScalaFiles, RefusesWhatIsNotAScaleWithItsMapping) {
    const struct {
        std::vector<fs::path> paths;
        ScalaReason reason;
        const char *message;
    } cases[] = {
        {{"d/foo.kbm"},
         ScalaReason::MappingWithoutScale,
         "foo.kbm: a keyboard mapping (.kbm) needs its scale (.scl): open the scale, or both "
         "together"},
        {{"a.scl", "b.SCL"},
         ScalaReason::TwoScales,
         "b.SCL: a second scale: only one scale (.scl) can be opened at a time"},
        {{"a.kbm", "b.kbm"},
         ScalaReason::TwoMappings,
         "b.kbm: a second keyboard mapping: a scale takes one keyboard mapping (.kbm)"},
        {{"a.scl", "notes.txt"},
         ScalaReason::NotAScalaFile,
         "notes.txt: not a Scala file: a scale ends in .scl and a keyboard mapping in .kbm"},
        {{"a.scl.bak"},
         ScalaReason::NotAScalaFile,
         "a.scl.bak: not a Scala file: a scale ends in .scl and a keyboard mapping in .kbm"},
        {{"a.scl", "a.kbm", "b.kbm"},
         ScalaReason::TooManyFiles,
         "3 files: at most a scale and its keyboard mapping can be opened"},
        {{}, ScalaReason::NoFiles, "no file: a scale (.scl) is needed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            SortScalaFiles(c.paths);
            ADD_FAILURE() << "accepted";
        } catch (const ScalaError &e) {
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(FindMappingBesideTest, ScalaFilesToOpenFindsTheMappingUnlessOneIsGiven) {
    touch("UP.SCL");
    touch("UP.KBM");
    touch("other.kbm");
    const std::vector<fs::path> alone = {folder_ / "UP.SCL"};
    EXPECT_EQ(ScalaFilesToOpen(alone).mapping, folder_ / "UP.KBM");
    const std::vector<fs::path> given = {folder_ / "other.kbm", folder_ / "UP.SCL"};
    EXPECT_EQ(ScalaFilesToOpen(given).mapping, folder_ / "other.kbm");
}

} // namespace
} // namespace harmovik
