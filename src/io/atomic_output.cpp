#include "io/atomic_output.h"

#include "core/errors.h"
#include "io/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <cwchar>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wrml {

void AtomicFile::fail(const std::string& reason) {
    throw FileError("Unable to write file \"" + utf8Text(target_) + "\": " + reason, ErrorPlace{utf8Text(target_), {}, {}});
}

void AtomicFile::fail(int error) { fail(std::generic_category().message(error)); }

#ifndef _WIN32

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) fail(EISDIR);
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) fail(errno);
        return;
    }
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    std::string name = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) fail(errno);
    temporary_ = name;
    // mkstemp makes the file private; give it the mode a new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd_, 0666 & ~mask) != 0) fail(errno);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::write(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::commit() {
    // No fsync: the rename alone makes every reader see the old file or the
    // whole new one. Forcing the script to disk first cost a third of a large
    // run, for durability across a power cut, which cp and compilers do not
    // promise either.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    if (!temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    committed_ = true;
}

#else

namespace {

// The system's words for the errors a user can mend; the rest in errno's,
// as on other systems.
int errnoFor(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}

std::wstring randomSuffix() {
    static std::atomic<unsigned> counter{0};
    wchar_t text[32];
    std::swprintf(text, 32, L".%lx.%x.partial", static_cast<unsigned long>(::GetCurrentProcessId()),
                  counter.fetch_add(1) * 2654435761u ^ static_cast<unsigned>(::GetTickCount64()));
    return text;
}

} // namespace

void AtomicFile::failWindows(unsigned long error) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE)
        fail(std::string("it is open in another program"));
    if (error == ERROR_ACCESS_DENIED) {
        // Replacing a file that another program holds open, without letting
        // it be deleted, is refused as access: asking for the right to
        // delete it tells the two apart.
        const DWORD attributes = ::GetFileAttributesW(target_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) fail(std::string("it is read-only"));
        const HANDLE probe = ::CreateFileW(target_.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (probe == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION)
            fail(std::string("it is open in another program"));
        if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
    }
    fail(errnoFor(error));
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    // What is there already: a device (NUL, CON) or a pipe is written in
    // place; a folder is refused. Asking for no access conflicts with no one.
    const HANDLE existing = ::CreateFileW(target_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        const DWORD type = ::GetFileType(existing);
        BY_HANDLE_FILE_INFORMATION information{};
        const bool folder = type == FILE_TYPE_DISK && ::GetFileInformationByHandle(existing, &information) &&
                            (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        ::CloseHandle(existing);
        if (folder) fail(EISDIR);
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
            handle_ = ::CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
            if (handle_ == INVALID_HANDLE_VALUE) {
                handle_ = nullptr;
                failWindows(::GetLastError());
            }
            return;
        }
    }
    std::filesystem::path folder = target_.parent_path();
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path name = folder / (L"." + target_.filename().wstring() + randomSuffix());
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = file;
            temporary_ = std::move(name);
            return;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 16) failWindows(error);
    }
}

AtomicFile::~AtomicFile() {
    if (handle_) ::CloseHandle(handle_);
    if (!committed_ && !temporary_.empty()) ::DeleteFileW(temporary_.c_str());
}

void AtomicFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle_, bytes.data(), chunk, &written, nullptr)) failWindows(::GetLastError());
        bytes.remove_prefix(written);
    }
}

void AtomicFile::commit() {
    const HANDLE file = handle_;
    handle_ = nullptr;
    if (!::CloseHandle(file)) failWindows(::GetLastError());
    // One step that shows readers the old file or the whole new one.
    if (!temporary_.empty() && !::MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING))
        failWindows(::GetLastError());
    committed_ = true;
}

#endif

} // namespace wrml
