/*
 * Reads and writes small files through raw POSIX descriptors. readSmallFile opens the name once,
 * checks through fstat on that same descriptor that it is a regular file within the limit, then
 * reads at most one byte past the limit so a file that grew meanwhile is still caught; any problem
 * leaves the text empty. writeThroughTemporary writes into a mkstemp file in the same folder,
 * fsyncs it, then renames or links it into place. createNewFile makes an empty file only where
 * nothing exists, and openForWriting opens a close-on-exec stdio stream.
 */
#include "launch/desktop/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vexlo {

namespace {

// Reached only after S_ISREG has failed, so the last case covers devices, sockets and any other
// kind.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISFIFO(mode))
        return "is a named pipe";
    return "is not a plain file";
}

// Reads what fd holds, up to one byte past the limit.
std::string readUpTo(int fd, std::size_t limit, int& error) {
    std::string text;
    std::vector<char> buffer(64 * 1024);
    ssize_t got = 0;
    // Each read asks for at most limit + 1 - text.size() bytes, so text stops at limit + 1: with
    // limit 10 the loop ends at 11 bytes, enough to tell the caller the file is too large without
    // reading it all.
    while (text.size() <= limit &&
           (got = ::read(fd, buffer.data(), std::min(buffer.size(), limit + 1 - text.size()))) > 0)
        text.append(buffer.data(), static_cast<std::size_t>(got));
    // got is negative only when the last read failed; ending on size or on end of file gives 0.
    error = got < 0 ? errno : 0;
    return text;
}

} // namespace

SmallFile readSmallFile(const std::filesystem::path& file, std::size_t limit, bool followLink) {
    SmallFile result;
    // O_NONBLOCK keeps open from waiting for a writer on a named pipe; O_NOFOLLOW makes open fail
    // with ELOOP when the last name part is a symbolic link.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
    const int fd = ::open(file.c_str(), flags);
    if (fd < 0) {
        // ENOTDIR means some earlier part of the path is not a folder, which counts as missing
        // too.
        if (errno == ENOENT || errno == ENOTDIR)
            result.missing = true;
        else if (errno == ELOOP && !followLink)
            result.problem = "is a link";
        else
            result.problem = std::string("cannot be read: ") + std::strerror(errno);
        return result;
    }
    struct stat status {};
    const std::string tooLarge = "is larger than " + std::to_string(limit) + " bytes";
    // The checks go through the open descriptor, so they concern the very file that is then read,
    // even if the name is changed in between.
    if (fstat(fd, &status) != 0) {
        result.problem = std::string("cannot be read: ") + std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        result.problem = kindOf(status.st_mode);
    } else if (static_cast<std::size_t>(status.st_size) > limit) {
        result.problem = tooLarge;
    } else {
        int error = 0;
        // The size is checked again after reading, since the file can grow after fstat.
        result.text = readUpTo(fd, limit, error);
        if (error != 0)
            result.problem = std::string("cannot be read: ") + std::strerror(error);
        else if (result.text.size() > limit)
            result.problem = tooLarge;
    }
    ::close(fd);
    // A caller gets text only when there is no problem.
    if (!result.problem.empty())
        result.text.clear();
    return result;
}

// Written whole into a temporary file beside it, flushed to the disk, then
// renamed over the file, or, when !replace, linked to its name, which
// fails with `exists` set if a file is there.
std::string writeThroughTemporary(const std::filesystem::path& file, std::string_view text, bool replace,
                                  bool& exists) {
    const std::filesystem::path folder = file.parent_path();
    // A dot first: a temporary is nobody's file, and listings pass it by.
    std::string name(1, '.');
    // mkstemp replaces the six X with a unique suffix and creates the file exclusively, so it
    // never opens an existing one.
    name.append(file.filename().string()).append(".XXXXXX");
    std::string temporary = (folder / name).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return "cannot write in " + folder.string() + ": " + std::strerror(errno);
    std::size_t written = 0;
    ssize_t n = 0;
    // Short writes are continued from where they stopped.
    while (written < text.size() && (n = ::write(fd, text.data() + written, text.size() - written)) > 0)
        written += static_cast<std::size_t>(n);
    // A write that returned 0 with bytes still left has no errno, so EIO stands in.
    int failure = written == text.size() ? 0 : (n < 0 ? errno : EIO);
    // Flushing before the rename or link ensures the final name never shows contents that have not
    // reached the disk.
    if (failure == 0 && fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && replace && std::rename(temporary.c_str(), file.c_str()) != 0)
        failure = errno;
    // Unlike rename, link fails with EEXIST when the name is taken, so an existing file is never
    // overwritten; the temporary name is then removed, leaving only the final one.
    if (failure == 0 && !replace && ::link(temporary.c_str(), file.c_str()) != 0)
        failure = errno;
    if (failure == 0 && !replace)
        ::unlink(temporary.c_str());
    if (failure == 0)
        return {};
    ::unlink(temporary.c_str());
    // exists is written only on failure; on success the caller's value is left as it was.
    exists = failure == EEXIST;
    return "cannot write " + file.string() + ": " + std::strerror(failure);
}

bool createNewFile(const std::filesystem::path& file, bool& exists, std::string& problem) {
    // O_EXCL with O_CREAT fails with EEXIST when anything, a link included, has the name; 0644 is
    // further narrowed by the umask.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    exists = fd < 0 && errno == EEXIST;
    if (fd < 0 && !exists)
        problem = "cannot create " + file.string() + ": " + std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// In glibc the "e" mode letter opens with O_CLOEXEC.
std::FILE* openForWriting(const std::string& file) { return std::fopen(file.c_str(), "we"); }

} // namespace vexlo
