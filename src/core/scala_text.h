// The text of a Scala file: its bytes decoded into lines of UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace harmovik {

// A file larger than this is refused before it is read.
inline constexpr std::size_t kMaxScalaFileSize = 1024 * 1024;

// A file's bytes with the name it is reported under (its base name).
struct ScalaText {
    std::string fileName;
    std::string text;
};

struct ScalaLine {
    int number = 0;   // 1-based, counting every line of the file
    std::string text; // UTF-8, without its line end
};

// The lines of a file one by one, comments and blank lines included. Taken:
// LF, CR LF and CR alone as line ends, a last line without one; a UTF-8 byte
// order mark; UTF-16 (little or big endian) with its byte order mark. Each
// other line is UTF-8 where it is well formed, else Latin-1 with 0x80 to
// 0x9F as the Windows variant has them (the quotes, dashes and euro sign
// old files hold).
class ScalaLines {
public:
    // Throws ScalaError: FileTooLarge beyond kMaxScalaFileSize; NotText for
    // a NUL byte (or character), which no text holds and every binary file
    // and UTF-16 without a byte order mark does. `file` must outlive this.
    explicit ScalaLines(const ScalaText &file);
    ScalaLines(const ScalaLines &) = delete; // views into its own text
    ScalaLines &operator=(const ScalaLines &) = delete;

    // Nothing after the last line.
    std::optional<ScalaLine> next();

private:
    std::string decoded_; // UTF-16 as UTF-8
    std::string_view rest_;
    bool utf16_ = false;
    int number_ = 0;
};

} // namespace harmovik
