// The errors the engine raises. Each carries the user-facing message in the
// program's own words and, where it has one, the place it is about as data:
// the file, and the line and column in it. Callers catch the base once.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace wrml {

/// Where an error is: a file, a line and a column in it, each optional.
struct ErrorPlace {
    std::optional<std::string> file;
    std::optional<std::int64_t> line;
    std::optional<std::int64_t> column;

    bool operator==(const ErrorPlace&) const = default;
};

class Error : public std::runtime_error {
  public:
    explicit Error(std::string message, ErrorPlace place = {})
        : std::runtime_error(describe(message, place)), message_(std::move(message)),
          place_(std::move(place)) {}

    /// The message without its place.
    const std::string& message() const { return message_; }
    const ErrorPlace& place() const { return place_; }

    /// What the user reads: "FILE: line L, column C: MESSAGE" for a place in a
    /// text, otherwise the message alone (a file's own errors name it there).
    static std::string describe(const std::string& message, const ErrorPlace& place) {
        if (!place.line) return message;
        std::string text;
        if (place.file) text = *place.file + ": ";
        text += "line " + std::to_string(*place.line);
        if (place.column) text += ", column " + std::to_string(*place.column);
        return text + ": " + message;
    }

  private:
    std::string message_;
    ErrorPlace place_;
};

/// A number in the input that the conversion rejects.
class ConversionError : public Error {
  public:
    using Error::Error;
};

/// A file that cannot be opened, read, decoded or written. Its message names
/// the file; place().file holds it as data.
class FileError : public Error {
  public:
    using Error::Error;
};

} // namespace wrml
