#include "core/file_io.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace harmovik {

// ---------------------------------------------------------------------------
// Errors

namespace {

class FileErrorCategoryImpl : public std::error_category {
public:
    const char *name() const noexcept override { return "harmovik.file"; }
    std::string message(int value) const override {
        switch (static_cast<FileErrc>(value)) {
        case FileErrc::kIsASocket:
            return "Is a socket";
        case FileErrc::kTooLarge:
            return "the file is larger than the limit";
        }
        return "unknown file error";
    }
};

std::string TooLargeReason(std::uintmax_t limit) {
    return "the file is larger than " + std::to_string(limit) + " bytes";
}

} // namespace

const std::error_category &FileErrorCategory() {
    static const FileErrorCategoryImpl category;
    return category;
}

std::error_code make_error_code(FileErrc reason) {
    return {static_cast<int>(reason), FileErrorCategory()};
}

FileError::FileError(std::filesystem::path path, std::error_code code)
    : std::runtime_error(path.string() + ": " + code.message()), path_(std::move(path)),
      code_(code) {}

FileError::FileError(std::filesystem::path path, std::uintmax_t limit)
    : std::runtime_error(path.string() + ": " + TooLargeReason(limit)), path_(std::move(path)),
      code_(FileErrc::kTooLarge), sizeLimit_(limit) {}

namespace {

[[noreturn]] void Fail(const std::filesystem::path &path, std::error_code code) {
    throw FileError(path, code);
}

[[noreturn]] void FailErrno(const std::filesystem::path &path, int error) {
    // A failure that set no error number is still a failure to write.
    Fail(path, std::error_code(error != 0 ? error : EIO, std::generic_category()));
}

// ---------------------------------------------------------------------------
// The test seam

WriteSeamForTesting &Seam() {
    static WriteSeamForTesting seam;
    return seam;
}

// Writes all of `data` to `fd` through the seam; false with errno set.
bool WriteAll(int fd, const void *data, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        std::ptrdiff_t written = 0;
        if (Seam().write)
            written = Seam().write(fd, bytes, size);
        else
#ifdef _WIN32
            written =
                _write(fd, bytes, static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
#else
            written = ::write(fd, bytes, size);
#endif
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO; // a write that makes no progress would loop for ever
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A short random name for a temporary file: short, so that a target whose
// name is as long as the file system allows can still be written beside it.
std::string TemporaryName() {
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 generator{std::random_device{}()};
    const auto clock =
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto salt =
        static_cast<unsigned>(generator()) ^ clock ^ (counter.fetch_add(1) * 2654435761u);
    char name[32];
    std::snprintf(name, sizeof name, ".hmvk-%08x", salt);
    return name;
}

} // namespace

#ifndef _WIN32

// ---------------------------------------------------------------------------
// Named temporary files removed on SIGTERM and SIGINT

namespace {

// One slot per write in progress; a signal handler reads them, so they are
// fixed arrays and lock-free atomics only. A write that finds every slot
// taken goes on unregistered: its temporary file then survives a signal.
struct TemporarySlot {
    std::atomic<int> state{0}; // 0 free, 1 being filled, 2 names a file
    int folder = -1;
    char name[32] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
std::array<TemporarySlot, 16> gTemporaries;

class RegisteredTemporary {
public:
    RegisteredTemporary(int folder, const std::string &name) {
        for (TemporarySlot &slot : gTemporaries) {
            int expected = 0;
            if (!slot.state.compare_exchange_strong(expected, 1))
                continue;
            slot.folder = folder;
            std::snprintf(slot.name, sizeof slot.name, "%s", name.c_str());
            slot.state.store(2);
            slot_ = &slot;
            return;
        }
    }
    ~RegisteredTemporary() {
        if (slot_ != nullptr)
            slot_->state.store(0);
    }
    RegisteredTemporary(const RegisteredTemporary &) = delete;
    RegisteredTemporary &operator=(const RegisteredTemporary &) = delete;

private:
    TemporarySlot *slot_ = nullptr;
};

extern "C" void RemoveTemporariesAndExit(int signal) {
    for (TemporarySlot &slot : gTemporaries)
        if (slot.state.load() == 2)
            ::unlinkat(slot.folder, slot.name, 0);
    ::_exit(128 + signal);
}

} // namespace

void RemoveTemporaryFilesOnTermination() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndExit;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGINT);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor &operator=(Descriptor &&other) noexcept {
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    // Closes now, reporting the error a delayed write may give.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// Where a path leads once every symbolic link on the way is followed, by
// name: a link whose target does not exist yet leads to that target's name.
std::filesystem::path FinalTarget(const std::filesystem::path &path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            if (errno == ENOENT)
                return current;
            FailErrno(path, errno);
        }
        if (!S_ISLNK(status.st_mode))
            return current;
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1,
                         '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0)
            FailErrno(path, errno);
        if (static_cast<std::size_t>(length) >= link.size()) // it grew meanwhile
            continue;
        link.resize(static_cast<std::size_t>(length));
        const std::filesystem::path next(link);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    FailErrno(path, ELOOP);
}

// Writes into a device or FIFO that exists, as a shell redirection does.
void WriteInto(const std::filesystem::path &path, const void *data, std::size_t size) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        FailErrno(path, errno);
    if (!WriteAll(file.get(), data, size) || !file.close())
        FailErrno(path, errno);
}

// Writes a file with other hard links in place. The new size is reserved
// before the first byte is written, so that a full disk fails while the old
// content is whole.
void WriteInPlace(const std::filesystem::path &path, const std::filesystem::path &target,
                  const void *data, std::size_t size) {
    Descriptor file(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        FailErrno(path, errno);
    if (size > 0) {
        const int reserved = ::posix_fallocate(file.get(), 0, static_cast<off_t>(size));
        // A file system that cannot reserve space is written all the same.
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != ENOSYS && reserved != EINVAL)
            FailErrno(path, reserved);
    }
    if (!WriteAll(file.get(), data, size) ||
        ::ftruncate(file.get(), static_cast<off_t>(size)) != 0 || ::fsync(file.get()) != 0 ||
        !file.close())
        FailErrno(path, errno);
}

// The old file's owner, group and mode, given to the new one. An owner or
// group the process may not give is left as the process's own, and then
// the set-user-ID or set-group-ID bit is not carried over to it.
void KeepOwnerAndMode(const std::filesystem::path &path, int fd, const struct stat &old) {
    mode_t mode = old.st_mode & 07777;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM)
            FailErrno(path, errno);
        mode &= static_cast<mode_t>(~S_ISUID);
        if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            if (errno != EPERM)
                FailErrno(path, errno);
            mode &= static_cast<mode_t>(~S_ISGID);
        }
    }
    if (::fchmod(fd, mode) != 0)
        FailErrno(path, errno);
}

// A file under a temporary name in `folder`, removed again unless it was
// renamed over the target.
class NamedTemporary {
public:
    NamedTemporary(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    ~NamedTemporary() {
        if (!renamed_)
            ::unlinkat(folder_, name_.c_str(), 0);
    }
    NamedTemporary(const NamedTemporary &) = delete;
    NamedTemporary &operator=(const NamedTemporary &) = delete;

    bool renameTo(const std::string &target) {
        renamed_ = ::renameat(folder_, name_.c_str(), folder_, target.c_str()) == 0;
        return renamed_;
    }

private:
    int folder_;
    std::string name_;
    bool renamed_ = false;
};

// Writes a new file beside `target` and renames it over it. `old` is the
// file replaced, or null for a new one.
void WriteReplacing(const std::filesystem::path &path, const std::filesystem::path &target,
                    const struct stat *old, const void *data, std::size_t size) {
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") // a link to "folder/"
        FailErrno(path, EISDIR);
    const std::filesystem::path parent = target.parent_path();
    Descriptor folder(
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        FailErrno(path, errno);
    // Not readable by others until the old file's mode is given to it.
    const mode_t mode = old != nullptr ? 0600 : 0666;

    // Unnamed where the system offers it: then not even SIGKILL leaves a
    // half-written file behind. It gets a name only once written.
    Descriptor file;
    bool unnamed = false;
#ifdef O_TMPFILE
    if (Seam().unnamedTemporaries) {
        file = Descriptor(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file.get() >= 0)
            unnamed = true;
        else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            FailErrno(path, errno);
        // ENOENT: a kernel that knows O_TMPFILE but whose file system
        // does not; the named way below reports a folder that is missing.
    }
#endif
    std::string temporaryName;
    std::unique_ptr<RegisteredTemporary> registration;
    if (!unnamed) {
        for (int attempt = 0; attempt < 16 && file.get() < 0; ++attempt) {
            temporaryName = TemporaryName();
            file = Descriptor(::openat(folder.get(), temporaryName.c_str(),
                                       O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode));
            if (file.get() < 0 && errno != EEXIST)
                break;
        }
        if (file.get() < 0)
            FailErrno(path, errno);
        registration = std::make_unique<RegisteredTemporary>(folder.get(), temporaryName);
    }
    std::unique_ptr<NamedTemporary> temporary;
    if (!unnamed)
        temporary = std::make_unique<NamedTemporary>(folder.get(), temporaryName);

    if (!WriteAll(file.get(), data, size) || ::fsync(file.get()) != 0)
        FailErrno(path, errno);

    if (unnamed) {
        // Named through the descriptor's entry in /proc, which needs no
        // privilege; AT_EMPTY_PATH where /proc is not mounted.
        const std::string self = "/proc/self/fd/" + std::to_string(file.get());
        for (int attempt = 0; attempt < 16; ++attempt) {
            temporaryName = TemporaryName();
            int linked = ::linkat(AT_FDCWD, self.c_str(), folder.get(), temporaryName.c_str(),
                                  AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno == ENOENT)
                linked =
                    ::linkat(file.get(), "", folder.get(), temporaryName.c_str(), AT_EMPTY_PATH);
            if (linked == 0) {
                registration = std::make_unique<RegisteredTemporary>(folder.get(), temporaryName);
                temporary = std::make_unique<NamedTemporary>(folder.get(), temporaryName);
                break;
            }
            if (errno != EEXIST)
                FailErrno(path, errno);
        }
        if (!temporary)
            FailErrno(path, EEXIST);
    }

    if (old != nullptr)
        KeepOwnerAndMode(path, file.get(), *old);
    if (!file.close())
        FailErrno(path, errno);
    if (!temporary->renameTo(name))
        FailErrno(path, errno);
    // The rename itself reaches the disk with the folder; a file system
    // that cannot flush a folder has still renamed.
    ::fsync(folder.get());
}

void WriteFile(const std::filesystem::path &path, const void *data, std::size_t size) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        const std::string last = path.filename().string();
        // "d/" or "new/": only a folder can be named so.
        if (error == ENOENT && (last.empty() || last == "." || last == ".."))
            FailErrno(path, EISDIR);
        if (error != ENOENT)
            FailErrno(path, error);
        WriteReplacing(path, FinalTarget(path), nullptr, data, size);
        return;
    }
    if (S_ISDIR(status.st_mode))
        FailErrno(path, EISDIR);
    if (S_ISSOCK(status.st_mode))
        Fail(path, FileErrc::kIsASocket);
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) || S_ISFIFO(status.st_mode)) {
        WriteInto(path, data, size);
        return;
    }
    // A regular file. Refused when its owner may not write it, as editors
    // do, even when root could; and when this process may not write it,
    // although the folder would let it be replaced.
    if ((status.st_mode & S_IWUSR) == 0)
        FailErrno(path, EACCES);
    if (::access(path.c_str(), W_OK) != 0)
        FailErrno(path, errno);
    const std::filesystem::path target = FinalTarget(path);
    if (status.st_nlink > 1)
        WriteInPlace(path, target, data, size);
    else
        WriteReplacing(path, target, &status, data, size);
}

} // namespace

#else // _WIN32

void RemoveTemporaryFilesOnTermination() {}

namespace {

void WriteFile(const std::filesystem::path &path, const void *data, std::size_t size) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error) || !path.has_filename())
        FailErrno(path, EISDIR);
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = path.parent_path() / TemporaryName();
        fd = _wopen(temporary.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        FailErrno(path, errno);
    const bool written = WriteAll(fd, data, size) && _commit(fd) == 0;
    const int writeError = errno;
    const bool closed = _close(fd) == 0;
    if (!written || !closed) {
        std::filesystem::remove(temporary, error);
        FailErrno(path, written ? errno : writeError);
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        Fail(path, error);
    }
}

} // namespace

#endif

void WriteFileReplacing(const std::filesystem::path &path, std::span<const std::uint8_t> bytes) {
    WriteFile(path, bytes.data(), bytes.size());
}

void WriteFileReplacing(const std::filesystem::path &path, std::string_view text) {
    WriteFile(path, text.data(), text.size());
}

void SetWriteSeamForTesting(WriteSeamForTesting seam) {
    Seam() = std::move(seam);
}

// ---------------------------------------------------------------------------
// Reading

std::string ReadWholeFile(const std::filesystem::path &path, std::size_t maxSize) {
#ifdef _WIN32
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        FailErrno(path, EISDIR);
    const int fd = _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        FailErrno(path, errno);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat status {};
        if (error == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
            Fail(path, FileErrc::kIsASocket);
        FailErrno(path, error);
    }
#endif
    struct Closer {
        int fd;
        ~Closer() {
#ifdef _WIN32
            _close(fd);
#else
            ::close(fd);
#endif
        }
    } closer{fd};

#ifdef _WIN32
    struct _stat64 status {};
    const bool known = _fstat64(fd, &status) == 0;
    const bool regular = known && (status.st_mode & _S_IFMT) == _S_IFREG;
    const bool folder = known && (status.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    const bool regular = known && S_ISREG(status.st_mode);
    const bool folder = known && S_ISDIR(status.st_mode);
#endif
    if (folder)
        FailErrno(path, EISDIR);
    // A regular file too large is refused unread; any other stream is read
    // up to one byte past the limit.
    if (regular && static_cast<std::uintmax_t>(status.st_size) > maxSize)
        throw FileError(path, static_cast<std::uintmax_t>(maxSize));

    std::string text;
    char buffer[65536];
    for (;;) {
        // One byte past the limit is enough to show that a stream passes it.
        const std::size_t left = maxSize - text.size();
        const std::size_t wanted = left < sizeof buffer ? left + 1 : sizeof buffer;
#ifdef _WIN32
        const int got = _read(fd, buffer, static_cast<unsigned>(wanted));
#else
        const ssize_t got = ::read(fd, buffer, wanted);
#endif
        if (got < 0) {
            if (errno == EINTR)
                continue;
            FailErrno(path, errno);
        }
        if (got == 0)
            return text;
        if (static_cast<std::size_t>(got) > maxSize - text.size())
            throw FileError(path, static_cast<std::uintmax_t>(maxSize));
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool IsSameFile(const std::filesystem::path &a, const std::filesystem::path &b) {
#ifdef _WIN32
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
#else
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

} // namespace harmovik
