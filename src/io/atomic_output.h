// Writing a result file so that a failed run never leaves a partial one: the
// text goes to a temporary file beside the target, renamed onto it only when
// everything was written.
#pragma once

#include <filesystem>
#include <string_view>

namespace wrml {

class AtomicFile {
  public:
    /// Creates the temporary file in `target`'s folder. A device or pipe
    /// (e.g. /dev/null) is opened to be written in place: a rename cannot
    /// replace it and must not. Throws FileError naming `target`; a folder
    /// is refused.
    explicit AtomicFile(std::filesystem::path target);
    /// Removes the temporary file unless commit() succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);
    /// Makes the file the target, with the mode a new file would get. On
    /// Windows a target open in another program is an error saying so.
    void commit();

  private:
    [[noreturn]] void fail(int error);
    [[noreturn]] void fail(const std::string& reason);

    std::filesystem::path target_;
    std::filesystem::path temporary_; // empty when written in place
#ifdef _WIN32
    void* handle_ = nullptr; // a HANDLE
    [[noreturn]] void failWindows(unsigned long error);
#else
    int fd_ = -1;
#endif
    bool committed_ = false;
};

} // namespace wrml
