// Writing a file whole or not at all, keeping what it was, and reading one
// with a size limit.
#include "core/file_io.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace harmovik {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed with everything in it afterwards.
class FileIoTest : public ::testing::Test {
protected:
    // The folder itself goes after this, with the fixture.
    void TearDown() override {
        SetWriteSeamForTesting({});
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }

    static bool runsAsRoot() { return ::geteuid() == 0; }

    static struct stat statusOf(const fs::path &path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
        return status;
    }

    static void makeFifo(const fs::path &path) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << std::strerror(errno);
    }

    // A bound socket left in the folder, as a server that ended leaves it.
    static void makeSocket(const fs::path &path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.string().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }

    // Makes the test folder a tmpfs of `bytes`; false where that is not
    // allowed (not root, or no mount in this container).
    bool mountSmallFileSystem(std::size_t bytes) {
        if (!runsAsRoot())
            return false;
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        return mounted_;
    }

    fs::path at(const std::string &name) const { return folder_ / name; }

    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder_))
            names.insert(entry.path().filename().string());
        return names;
    }

    static std::string contents(const fs::path &path) { return testing::ReadFileText(path); }

    static void put(const fs::path &path, const std::string &text) {
        testing::WriteFileText(path, text);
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

    const testing::ScratchFolder scratch_{"harmovik-file-io-"};
    const fs::path &folder_ = scratch_.path();
    bool mounted_ = false;
};

// The content a reader thread takes out of a FIFO. The test holds the FIFO
// open for writing too, so that neither side waits for the other to open it,
// and a writer that replaced the FIFO instead of writing into it shows as
// an empty read rather than as a test that never ends.
class FifoReader {
public:
    explicit FifoReader(const fs::path &fifo)
        : holder_(::open(fifo.c_str(), O_RDWR)), in_(::open(fifo.c_str(), O_RDONLY)),
          thread_([this] {
              char buffer[4096];
              for (ssize_t got; (got = ::read(in_, buffer, sizeof buffer)) > 0;)
                  text_.append(buffer, static_cast<std::size_t>(got));
          }) {}
    ~FifoReader() {
        if (thread_.joinable())
            text();
    }
    // Everything written by the time this is called, once the writer closed.
    std::string text() {
        ::close(holder_);
        thread_.join();
        ::close(in_);
        return text_;
    }

private:
    int holder_;
    int in_;
    std::string text_;
    std::thread thread_;
};

// A write that fails with `error` once `limit` bytes have gone through, as a
// disk that fills up or breaks does.
std::function<std::ptrdiff_t(int, const void *, std::size_t)> FailingAfter(std::size_t limit,
                                                                           int error) {
    auto written = std::make_shared<std::size_t>(0);
    return [=](int fd, const void *data, std::size_t size) -> std::ptrdiff_t {
        if (*written >= limit) {
            errno = error;
            return -1;
        }
        const std::size_t now = std::min(size, limit - *written);
        const ssize_t done = ::write(fd, data, now);
        if (done > 0)
            *written += static_cast<std::size_t>(done);
        return done;
    };
}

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

TEST_F(FileIoTest, AReplacedFileKeepsItsMode) {
    for (const mode_t mode : {0600, 0640, 0755, 0604}) {
        put(at("kept"), "old");
        ASSERT_EQ(::chmod(at("kept").c_str(), mode), 0);
        WriteFileReplacing(at("kept"), std::string_view("new"));
        EXPECT_EQ(statusOf(at("kept")).st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(contents(at("kept")), "new");
    }
    EXPECT_EQ(entries(), std::set<std::string>{"kept"});
}

TEST_F(FileIoTest, ANewFileGetsTheModeTheUmaskLeaves) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}}) {
        const mode_t before = ::umask(c.umask);
        fs::remove(at("new"));
        WriteFileReplacing(at("new"), std::string_view("x"));
        ::umask(before);
        EXPECT_EQ(statusOf(at("new")).st_mode & 07777, c.mode) << std::oct << c.umask;
    }
}

TEST_F(FileIoTest, AReplacedFileKeepsItsOwnerAndGroup) {
    if (!runsAsRoot())
        GTEST_SKIP() << "only root can give a file to another user";
    put(at("theirs"), "old");
    ASSERT_EQ(::chown(at("theirs").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(at("theirs").c_str(), 0640), 0);
    WriteFileReplacing(at("theirs"), std::string_view("new"));
    const struct stat status = statusOf(at("theirs"));
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(contents(at("theirs")), "new");
}

// Links and other names: the file the name leads to is written, the links
// stay what they were.
TEST_F(FileIoTest, LinksLeadToTheFileWritten) {
    struct Case {
        const char *what;
        std::function<void()> make;
        const char *written;               // the name given to the writer
        std::vector<const char *> readers; // names that must all show the new content
        std::set<std::string> entries;
    };
    const std::vector<Case> cases = {
        {"a symlink",
         [&] {
             put(at("target"), "old");
             fs::create_symlink("target", at("link"));
         },
         "link",
         {"link", "target"},
         {"link", "target"}},
        {"a chain of symlinks into another folder",
         [&] {
             fs::create_directory(at("sub"));
             put(at("sub") / "target", "old");
             fs::create_symlink("sub/target", at("first"));
             fs::create_symlink(at("first"), at("second"));
         },
         "second",
         {"second", "first", "sub/target"},
         {"first", "second", "sub"}},
        {"a symlink to a file not there yet",
         [&] { fs::create_symlink("later", at("link")); },
         "link",
         {"link", "later"},
         {"later", "link"}},
        {"a hard link",
         [&] {
             put(at("one"), std::string(3000, 'o'));
             fs::create_hard_link(at("one"), at("two"));
         },
         "one",
         {"one", "two"},
         {"one", "two"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        c.make();
        std::vector<std::pair<std::string, bool>> links;
        for (const auto &entry : fs::directory_iterator(folder_))
            links.emplace_back(entry.path().filename().string(), entry.is_symlink());
        WriteFileReplacing(at(c.written), std::string_view("new"));
        for (const char *name : c.readers)
            EXPECT_EQ(contents(at(name)), "new") << name;
        EXPECT_EQ(entries(), c.entries);
        for (const auto &[name, isLink] : links)
            EXPECT_EQ(fs::is_symlink(at(name)), isLink) << name;
    }
}

TEST_F(FileIoTest, AHardLinkedFileIsWrittenInPlace) {
    put(at("one"), std::string(5000, 'o'));
    fs::create_hard_link(at("one"), at("two"));
    ASSERT_EQ(::chmod(at("one").c_str(), 0620), 0);
    const ino_t inode = statusOf(at("one")).st_ino;
    WriteFileReplacing(at("two"), std::string_view("shorter"));
    const struct stat status = statusOf(at("one"));
    EXPECT_EQ(status.st_ino, inode);
    EXPECT_EQ(status.st_nlink, 2u);
    EXPECT_EQ(status.st_mode & 07777, 0620u);
    EXPECT_EQ(contents(at("one")), "shorter");
}

TEST_F(FileIoTest, AFifoIsWrittenIntoNotReplaced) {
    const std::string wave(200000, 'w'); // more than a pipe holds at once
    struct Case {
        const char *what;
        const char *written;
    };
    for (const Case c : {Case{"the FIFO", "fifo"}, Case{"a symlink to it", "link"}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        makeFifo(at("fifo"));
        fs::create_symlink("fifo", at("link"));
        FifoReader reader(at("fifo"));
        WriteFileReplacing(at(c.written), wave);
        const std::string read = reader.text();
        EXPECT_EQ(read.size(), wave.size());
        EXPECT_TRUE(read == wave) << "the content differs";
        EXPECT_TRUE(S_ISFIFO(statusOf(at("fifo")).st_mode));
        EXPECT_TRUE(fs::is_symlink(at("link")));
        EXPECT_EQ(entries(), (std::set<std::string>{"fifo", "link"}));
    }
}

TEST_F(FileIoTest, ACharacterDeviceIsWrittenIntoNotReplaced) {
    if (!runsAsRoot())
        GTEST_SKIP() << "only root can make device nodes";
    struct Case {
        const char *name;
        unsigned major, minor; // the Linux null and full devices
        const char *reason;    // nullptr: written
    };
    for (const Case c :
         {Case{"null", 1, 3, nullptr}, Case{"full", 1, 7, "No space left on device"}}) {
        SCOPED_TRACE(c.name);
        if (::mknod(at(c.name).c_str(), S_IFCHR | 0666, makedev(c.major, c.minor)) != 0)
            GTEST_SKIP() << "no device nodes here: " << std::strerror(errno);
        if (c.reason == nullptr)
            WriteFileReplacing(at(c.name), std::string(100000, 'x'));
        else
            EXPECT_EQ(errorOf([&] { WriteFileReplacing(at(c.name), "data"); }),
                      at(c.name).string() + ": " + c.reason);
        const struct stat status = statusOf(at(c.name));
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        EXPECT_EQ(status.st_rdev, makedev(c.major, c.minor));
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"full", "null"}));
}

// What is refused leaves the folder exactly as it was, and the error holds
// the path as given and a reason the window can word itself.
TEST_F(FileIoTest, RefusedTargetsAreNamedAndLeftAlone) {
    fs::create_directory(at("d"));
    put(at("d") / "inside", "kept");
    put(at("readonly"), "old");
    ASSERT_EQ(::chmod(at("readonly").c_str(), 0444), 0);
    put(at("group-only"), "old");
    ASSERT_EQ(::chmod(at("group-only").c_str(), 0060), 0);
    fs::create_symlink("readonly", at("link-to-readonly"));
    makeSocket(at("socket"));
    fs::create_symlink("nothere/", at("link-to-folder-name"));
    struct Case {
        fs::path path;
        std::error_code code;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {at("d"), std::make_error_code(std::errc::is_a_directory), "Is a directory"},
        {at("."), std::make_error_code(std::errc::is_a_directory), "Is a directory"},
        {folder_ / "d/", std::make_error_code(std::errc::is_a_directory), "Is a directory"},
        {folder_ / "new/", std::make_error_code(std::errc::is_a_directory), "Is a directory"},
        {at("link-to-folder-name"), std::make_error_code(std::errc::is_a_directory),
         "Is a directory"},
        {at("socket"), FileErrc::kIsASocket, "Is a socket"},
        // Refused for root too: its owner has not let it be written.
        {at("readonly"), std::make_error_code(std::errc::permission_denied), "Permission denied"},
        {at("group-only"), std::make_error_code(std::errc::permission_denied), "Permission denied"},
        {at("link-to-readonly"), std::make_error_code(std::errc::permission_denied),
         "Permission denied"},
        {at(std::string(256, 'n')), std::make_error_code(std::errc::filename_too_long),
         "File name too long"},
    };
    const std::set<std::string> before = entries();
    for (const Case &c : cases) {
        try {
            WriteFileReplacing(c.path, "data");
            ADD_FAILURE() << c.path << " was written";
        } catch (const FileError &e) {
            EXPECT_EQ(std::string(e.what()), c.path.string() + ": " + c.reason);
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.code(), c.code) << c.path;
        }
    }
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(contents(at("d") / "inside"), "kept");
    EXPECT_EQ(contents(at("readonly")), "old");
    EXPECT_EQ(statusOf(at("readonly")).st_mode & 07777, 0444u);
    EXPECT_TRUE(S_ISSOCK(statusOf(at("socket")).st_mode));
}

TEST_F(FileIoTest, AnyNameTheFileSystemTakesCanBeWritten) {
    for (const std::size_t length : {254u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".wav";
        WriteFileReplacing(at(name), std::string_view("first"));
        WriteFileReplacing(at(name), std::string_view("second")); // now replacing
        EXPECT_EQ(contents(at(name)), "second") << length;
        fs::remove(at(name));
    }
    EXPECT_TRUE(entries().empty());
}

// A write that breaks off leaves the old file byte for byte, and nothing
// else, whichever kind of temporary file was used.
TEST_F(FileIoTest, AWriteFailingPartWayLeavesTheOldFile) {
    const std::string old = std::string("RIFF\0old", 8) + std::string(9000, 'o');
    const std::string replacement(50000, 'n');
    struct Case {
        const char *what;
        bool unnamed;
        std::size_t limit;
        int error;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {"unnamed, full after 4 KiB", true, 4096, ENOSPC, "No space left on device"},
        {"named, full after 4 KiB", false, 4096, ENOSPC, "No space left on device"},
        {"unnamed, failing at once", true, 0, EIO, "Input/output error"},
        {"named, one byte short", false, 49999, EDQUOT, "Disk quota exceeded"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool existing : {true, false}) {
            fs::remove(at("take.wav"));
            if (existing)
                put(at("take.wav"), old);
            SetWriteSeamForTesting({FailingAfter(c.limit, c.error), c.unnamed});
            EXPECT_EQ(errorOf([&] { WriteFileReplacing(at("take.wav"), replacement); }),
                      at("take.wav").string() + ": " + c.reason);
            SetWriteSeamForTesting({});
            if (existing) {
                EXPECT_EQ(contents(at("take.wav")), old);
                EXPECT_EQ(entries(), std::set<std::string>{"take.wav"});
            } else {
                EXPECT_TRUE(entries().empty());
            }
        }
    }
}

TEST_F(FileIoTest, AFullFileSystemLeavesTheOldFile) {
    if (!mountSmallFileSystem(64 * 1024))
        GTEST_SKIP() << "needs root and a tmpfs mount";
    const std::string old(20000, 'o');
    const std::string replacement(100000, 'n'); // more than the whole file system
    struct Case {
        const char *what;
        bool hardLinked;
        bool unnamed;
    };
    for (const Case c : {Case{"replaced, unnamed temporary", false, true},
                         Case{"replaced, named temporary", false, false},
                         Case{"hard-linked, written in place", true, true}}) {
        SCOPED_TRACE(c.what);
        for (const auto &entry : fs::directory_iterator(folder_))
            fs::remove(entry.path());
        put(at("take.wav"), old);
        std::set<std::string> names = {"take.wav"};
        if (c.hardLinked) {
            fs::create_hard_link(at("take.wav"), at("other.wav"));
            names.insert("other.wav");
        }
        SetWriteSeamForTesting({{}, c.unnamed});
        EXPECT_EQ(errorOf([&] { WriteFileReplacing(at("take.wav"), replacement); }),
                  at("take.wav").string() + ": No space left on device");
        for (const std::string &name : names)
            EXPECT_EQ(contents(at(name)), old) << name;
        EXPECT_EQ(entries(), names);
    }
}

// A render killed while it writes: the child process blocks in the middle
// of the file until the test has sent the signal.
TEST_F(FileIoTest, TerminationMidWriteLeavesNoFileAndExitsWithTheSignal) {
    struct Case {
        int signal;
        bool unnamed;
        bool existing;
    };
    for (const Case c : {Case{SIGTERM, false, false}, Case{SIGINT, false, true},
                         Case{SIGTERM, true, true}, Case{SIGINT, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "signal " << c.signal << (c.unnamed ? " unnamed" : "")
                                          << (c.existing ? " over an old file" : ""));
        fs::remove(at("take.wav"));
        if (c.existing)
            put(at("take.wav"), "old");
        int midway[2];
        ASSERT_EQ(::pipe(midway), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(midway[0]);
            RemoveTemporaryFilesOnTermination();
            const int notify = midway[1];
            SetWriteSeamForTesting({[notify](int fd, const void *data, std::size_t size) {
                                        const ssize_t done = ::write(fd, data, size / 2);
                                        const char byte = 'm';
                                        [[maybe_unused]] ssize_t sent = ::write(notify, &byte, 1);
                                        for (;;)
                                            ::pause();
                                        return static_cast<std::ptrdiff_t>(done);
                                    },
                                    c.unnamed});
            WriteFileReplacing(at("take.wav"), std::string(100000, 'n'));
            ::_exit(1);
        }
        ::close(midway[1]);
        char byte = 0;
        ASSERT_EQ(::read(midway[0], &byte, 1), 1) << "the child never started writing";
        ::close(midway[0]);
        std::size_t temporaries = 0;
        for (const std::string &name : entries())
            temporaries += name != "take.wav";
        EXPECT_EQ(temporaries, c.unnamed ? 0u : 1u) << "a named temporary while writing";
        ASSERT_EQ(::kill(child, c.signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        if (c.existing) {
            EXPECT_EQ(entries(), std::set<std::string>{"take.wav"});
            EXPECT_EQ(contents(at("take.wav")), "old");
        } else {
            EXPECT_TRUE(entries().empty());
        }
    }
}

// Streams have no size to ask for: they are read to their end, or to one
// byte past the limit.
TEST_F(FileIoTest, ReadsStreamsUpToTheLimit) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ::sigaction(SIGPIPE, &ignore, &before); // the writer outlives a refused read
    struct Case {
        const char *what;
        bool fifo; // else a pipe, read through its /proc name as <(...) gives it
        std::size_t size;
        std::size_t limit;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"pipe, empty", false, 0, 100, false},
        {"pipe, several reads long", false, 300000, 1024 * 1024, false},
        {"pipe, exactly the limit", false, 70000, 70000, false},
        {"pipe, one byte over", false, 70001, 70000, true},
        {"pipe, far over", false, 3 * 1024 * 1024, 1024 * 1024, true},
        {"FIFO", true, 5000, 100000, false},
        {"FIFO, over", true, 100001, 100000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text(c.size, 's');
        for (std::size_t i = 0; i < text.size(); i += 997)
            text[i] = static_cast<char>('0' + i % 10);
        fs::path path;
        int writeEnd = -1;
        if (c.fifo) {
            path = at("stream.fifo");
            fs::remove(path);
            makeFifo(path);
        } else {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            path = "/proc/self/fd/" + std::to_string(ends[0]);
            writeEnd = ends[1];
            // The read end stays open in this process; it is closed below.
        }
        std::thread writer([&] {
            const int fd = c.fifo ? ::open(path.c_str(), O_WRONLY) : writeEnd;
            for (std::size_t done = 0; done < text.size();) {
                const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                if (n <= 0)
                    break; // the reader has gone
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
        if (c.refused) {
            try {
                ReadWholeFile(path, c.limit);
                ADD_FAILURE() << "read";
            } catch (const FileError &e) {
                EXPECT_EQ(std::string(e.what()), path.string() + ": the file is larger than " +
                                                     std::to_string(c.limit) + " bytes");
                EXPECT_EQ(e.code(), FileErrc::kTooLarge);
                EXPECT_EQ(e.sizeLimit(), c.limit);
            }
        } else {
            EXPECT_EQ(ReadWholeFile(path, c.limit), text);
        }
        if (!c.fifo)
            ::close(std::stoi(path.filename().string()));
        writer.join();
    }
    ::sigaction(SIGPIPE, &before, nullptr);
}

TEST_F(FileIoTest, AnEndlessDeviceIsRefusedAtTheLimit) {
    if (!runsAsRoot() || ::mknod(at("zero").c_str(), S_IFCHR | 0444, makedev(1, 5)) != 0)
        GTEST_SKIP() << "needs root to make a zero device node";
    EXPECT_EQ(errorOf([&] { ReadWholeFile(at("zero"), 1024 * 1024); }),
              at("zero").string() + ": the file is larger than 1048576 bytes");
}

TEST_F(FileIoTest, ReadingASocketSaysSo) {
    makeSocket(at("socket"));
    EXPECT_EQ(errorOf([&] { ReadWholeFile(at("socket"), 100); }),
              at("socket").string() + ": Is a socket");
}

TEST_F(FileIoTest, SameFileMeansSameDeviceAndInode) {
    put(at("a.scl"), "same text");
    put(at("b.scl"), "same text");
    fs::create_directory(at("sub"));
    fs::create_symlink("a.scl", at("link.scl"));
    fs::create_hard_link(at("a.scl"), at("hard.scl"));
    struct Case {
        fs::path first, second;
        bool same;
    };
    const std::vector<Case> cases = {
        {at("a.scl"), at("a.scl"), true},
        {at("a.scl"), folder_ / "." / "sub" / ".." / "a.scl", true},
        {at("link.scl"), at("a.scl"), true},
        {at("hard.scl"), at("a.scl"), true},
        {at("a.scl"), at("b.scl"), false}, // equal content is not the same file
        {at("a.scl"), at("missing.scl"), false},
        {at("missing.scl"), at("missing.scl"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsSameFile(c.first, c.second), c.same) << c.first << " " << c.second;
        EXPECT_EQ(IsSameFile(c.second, c.first), c.same) << c.second << " " << c.first;
    }
}

} // namespace
} // namespace harmovik
