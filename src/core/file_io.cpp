#include "core/file_io.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace harmovik {

namespace {

[[noreturn]] void Fail(const std::filesystem::path &path, const std::string &reason) {
    throw FileError(path.string() + ": " + reason);
}

std::string ErrnoReason(int error) {
    return std::generic_category().message(error);
}

// Closes the file on every path out and removes it unless it was kept.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path &target) {
        // A name no other writer picks: the target's, a random part and a
        // counter, in the same folder so that the rename stays on one file
        // system. Exclusive creation refuses a name that exists all the same.
        static std::atomic<unsigned> counter{0};
        std::random_device entropy;
        const auto clock =
            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (int attempt = 0; attempt < 16; ++attempt) {
            const unsigned salt = entropy() ^ clock ^ (counter.fetch_add(1) * 2654435761u);
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".%08x.tmp", salt);
            path_ = target;
            path_ += suffix;
#ifdef _WIN32
            const int fd = _wopen(path_.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                                  _S_IREAD | _S_IWRITE);
            if (fd >= 0) {
                file_ = _fdopen(fd, "wb");
                if (file_ == nullptr) {
                    const int error = errno;
                    _close(fd);
                    std::error_code ignored;
                    std::filesystem::remove(path_, ignored);
                    errno = error;
                    break;
                }
            }
#else
            file_ = std::fopen(path_.c_str(), "wbx");
#endif
            if (file_ != nullptr)
                return;
            if (errno != EEXIST)
                break;
        }
        Fail(target, ErrnoReason(errno));
    }

    ~TemporaryFile() {
        if (file_ != nullptr)
            std::fclose(file_);
        if (!kept_) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }

    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Writes, flushes to the disk and closes; false with errno on a failure.
    bool writeAndClose(const void *data, std::size_t size) {
        if (size > 0 && std::fwrite(data, 1, size, file_) != size)
            return false;
        if (std::fflush(file_) != 0)
            return false;
#ifdef _WIN32
        if (_commit(_fileno(file_)) != 0)
            return false;
#else
        if (::fsync(fileno(file_)) != 0)
            return false;
#endif
        FILE *file = file_;
        file_ = nullptr;
        return std::fclose(file) == 0;
    }

    const std::filesystem::path &path() const {
        return path_;
    }
    void keep() {
        kept_ = true;
    }

private:
    std::filesystem::path path_;
    FILE *file_ = nullptr;
    bool kept_ = false;
};

void WriteReplacing(const std::filesystem::path &path, const void *data, std::size_t size) {
    TemporaryFile temporary(path);
    errno = 0;
    if (!temporary.writeAndClose(data, size))
        Fail(path, errno != 0 ? ErrnoReason(errno) : "the file could not be written");
    std::error_code error;
    std::filesystem::rename(temporary.path(), path, error);
    if (error)
        Fail(path, error.message());
    temporary.keep();
}

} // namespace

void WriteFileReplacing(const std::filesystem::path &path, std::span<const std::uint8_t> bytes) {
    WriteReplacing(path, bytes.data(), bytes.size());
}

void WriteFileReplacing(const std::filesystem::path &path, std::string_view text) {
    WriteReplacing(path, text.data(), text.size());
}

std::string ReadWholeFile(const std::filesystem::path &path, std::size_t maxSize) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        Fail(path, std::make_error_code(std::errc::is_a_directory).message());
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        Fail(path, error.message());
    if (size > maxSize)
        Fail(path, "the file is larger than " + std::to_string(maxSize) + " bytes");

#ifdef _WIN32
    FILE *file = _wfopen(path.c_str(), L"rb");
#else
    FILE *file = std::fopen(path.c_str(), "rb");
#endif
    if (file == nullptr)
        Fail(path, ErrnoReason(errno));
    // Read to the end rather than trust the size: the file may have changed
    // since, and it must not grow past the limit unnoticed.
    std::string text;
    char buffer[65536];
    bool tooLarge = false;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got > maxSize - text.size()) {
            tooLarge = true;
            break;
        }
        text.append(buffer, got);
        if (got < sizeof buffer)
            break;
    }
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (tooLarge)
        Fail(path, "the file is larger than " + std::to_string(maxSize) + " bytes");
    if (failed)
        Fail(path, ErrnoReason(readError));
    return text;
}

} // namespace harmovik
