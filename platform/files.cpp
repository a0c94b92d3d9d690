#include "platform/files.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qv {

fs::path pathFromUtf8(std::string_view s) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

std::string utf8FromPath(const fs::path& p) {
    std::u8string u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

std::string errorText(int error) { return std::generic_category().message(error); }

namespace {
// A freed inode number is given to the next file made, so its size and the
// time it was last written go with it.
std::string identityText(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}
}  // namespace

std::string fileIdentity(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return identityText(st);
}

// ---- ReplacingFile ---------------------------------------------------------

namespace {

// The temporary files of `name` that a killed run left in `dir`: same
// pattern, a regular file, and no writer holding it.
void removeLeftovers(const fs::path& dir, const std::string& name, const fs::path& own) {
    const std::string prefix = "." + name + ".";
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = utf8FromPath(it->path().filename());
        if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) continue;
        if (it->path() == own) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

fs::path folderOf(const fs::path& final) { return final.has_parent_path() ? final.parent_path() : fs::path("."); }

}  // namespace

void removeLeftovers(const fs::path& final) { removeLeftovers(folderOf(final), utf8FromPath(final.filename()), {}); }

ReplacingFile::ReplacingFile(const fs::path& final) : final_(final) {
    const fs::path dir = folderOf(final);
    // Hidden and unique beside the final file, so the rename stays in one
    // file system and is a single step.
    std::string pattern = utf8FromPath(dir / ("." + utf8FromPath(final.filename()) + ".XXXXXX"));
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) fail(errno, "cannot create " + utf8FromPath(final));
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Held while the file is written: a temporary file nobody holds is what
    // a killed run left, and goes.
    ::flock(fd, LOCK_EX);
    temp_ = pathFromUtf8(pattern);
    removeLeftovers(dir, utf8FromPath(final.filename()), temp_);
    // mkstemp gives 0600; an output file gets what the user's umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        int e = errno;
        ::close(fd);
        ::unlink(temp_.c_str());
        fail(e, "cannot create " + utf8FromPath(final));
    }
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::fail(int error, const std::string& what) {
    throw std::system_error(error ? error : EIO, std::generic_category(), what);
}

void ReplacingFile::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    finished_ = false;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void ReplacingFile::commit(const fs::path& final) {
    final_ = final;
    commit();
}

void ReplacingFile::finish() {
    if (!file_) fail(EBADF, "cannot write " + utf8FromPath(final_));
    if (finished_) return;
    errno = 0;
    int e = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) e = errno ? errno : EIO;
    if (!e && ::fsync(::fileno(file_)) != 0) e = errno;
    struct stat st {};
    if (!e && ::fstat(::fileno(file_), &st) != 0) e = errno;
    if (e) {
        discard();
        fail(e, "cannot write " + utf8FromPath(final_));
    }
    identity_ = identityText(st);
    finished_ = true;
}

void ReplacingFile::commit() {
    finish();
    int e = 0;
    if (std::fclose(file_) != 0) e = errno ? errno : EIO;
    file_ = nullptr;
    if (!e && ::rename(temp_.c_str(), final_.c_str()) != 0) {
        e = errno;
        // A rename that reports a failure (a share retrying it) while the
        // file stands under its name already is done.
        if (e == ENOENT && fileIdentity(final_) == identity_ && fileIdentity(temp_).empty()) e = 0;
    }
    if (e) {
        discard();
        fail(e, "cannot write " + utf8FromPath(final_));
    }
    temp_.clear();
}

// ---- PlacedFiles -----------------------------------------------------------

namespace {

// A second name for the file under `final`, hidden beside it in the pattern
// of its temporary files; empty when there is no file. Where the file
// system has no hard links the file is moved there instead, and the caller
// renames the new one into the empty name.
fs::path keepEarlier(const fs::path& final) {
    struct stat st {};
    if (::lstat(final.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        throw std::system_error(errno, std::generic_category(), "cannot write " + utf8FromPath(final));
    }
    if (S_ISDIR(st.st_mode)) return {};  // no file to keep: the rename over it fails
    const fs::path dir = folderOf(final);
    for (int attempt = 0;; ++attempt) {
        std::string pattern = utf8FromPath(dir / ("." + utf8FromPath(final.filename()) + ".XXXXXX"));
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + utf8FromPath(final));
        ::close(fd);
        ::unlink(pattern.c_str());
        if (::link(final.c_str(), pattern.c_str()) == 0) return pathFromUtf8(pattern);
        const int e = errno;
        if (e == EEXIST && attempt < 8) continue;
        if (S_ISREG(st.st_mode) && (e == EPERM || e == ENOTSUP || e == EMLINK || e == ENOSYS) &&
            ::rename(final.c_str(), pattern.c_str()) == 0)
            return pathFromUtf8(pattern);
        throw std::system_error(e, std::generic_category(), "cannot write " + utf8FromPath(final));
    }
}

// The earlier file back under its name, the new one replaced (or removed
// when the name had none). Passes over failures: nothing better can be done.
void putBack(const fs::path& final, const fs::path& kept) {
    if (kept.empty()) ::unlink(final.c_str());
    else ::rename(kept.c_str(), final.c_str());
}

}  // namespace

PlacedFiles::~PlacedFiles() { undo(); }

void PlacedFiles::place(ReplacingFile& file) {
    const fs::path final = file.finalPath();
    fs::path kept;
    try {
        kept = keepEarlier(final);
        file.commit();
    } catch (...) {
        // This name's earlier file is still (or again) under it.
        struct stat st {};
        if (!kept.empty()) {
            if (::lstat(final.c_str(), &st) != 0) ::rename(kept.c_str(), final.c_str());
            else ::unlink(kept.c_str());
        }
        file.discard();
        throw;
    }
    placed_.push_back({final, kept});
}

void PlacedFiles::keep() {
    for (const Earlier& e : placed_)
        if (!e.kept.empty()) ::unlink(e.kept.c_str());
    placed_.clear();
}

void PlacedFiles::undo() {
    for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) putBack(it->final, it->kept);
    placed_.clear();
}

}  // namespace qv
