/*
 * Finds files by name without regard to letter case or trailing blanks. It walks the folder and
 * compares each entry's shown name using equalsIgnoreCase. split turns a name into the folder to
 * search and the file part. findIn prefers an entry of exactly that spelling and otherwise keeps
 * the first fitting one; the lookup, open, delete, rename and copy functions all build on it.
 * namedFile instead insists on a single fit, and checkStoredName and storedNameRefusal turn its
 * outcome into a verdict and a message.
 */
#include "common/text/files.h"

#include "common/text/chars.h"
#include "common/text/lines.h"
#include "platform/files.h"

#include <system_error>

namespace fs = std::filesystem;

namespace qv {

namespace {

// Shrinks the view only, so the text it views must outlive the result.
std::string_view dropTrailingBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Names whose bytes are valid UTF-8 are shown as they stand. Any other byte is read as
// Windows-1252 by decodeLine.
std::string shown(const std::string& name) { return isValidUtf8(name) ? name : decodeLine(name); }

struct Split {
    fs::path dir;      // folder to search
    std::string file;  // file name as given, trailing blanks removed
};

// The folder is joined first, so "sub/x.txt  " gives dir folder/sub and file "x.txt". An absolute
// name replaces the folder.
Split split(std::string_view name, const fs::path& folder) {
    fs::path full = folder / pathFromUtf8(dropTrailingBlanks(name));
    return {full.parent_path(), utf8FromPath(full.filename())};
}

std::optional<fs::path> findIn(const Split& s) {
    // A name with no file part, such as "" or one ending in a separator, finds nothing.
    if (s.file.empty()) return std::nullopt;
    std::error_code ec;
    fs::path dir = s.dir.empty() ? fs::path(".") : s.dir;
    // Walk the folder (the only way to learn the real spelling on every
    // platform); a file of exactly the spelling given wins over others that
    // differ only in case (possible on a case-sensitive file system).
    std::optional<fs::path> found;
    // Any error, such as a missing folder, ends the walk quietly and yields what was found so far
    // instead of throwing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) continue;
        const std::string n = utf8FromPath(it->path().filename());
        // A byte-for-byte match with the name on disk returns at once.
        if (n == s.file) return s.dir / it->path().filename();
        // Otherwise the first fitting entry is kept. Its name on disk is returned, not its shown
        // name.
        if (!found && equalsIgnoreCase(dropTrailingBlanks(shown(n)), s.file)) found = s.dir / it->path().filename();
    }
    return found;
}

fs::path mustFind(std::string_view name, const fs::path& folder) {
    auto p = findIn(split(name, folder));
    if (!p)
        throw fs::filesystem_error("file not found", folder / pathFromUtf8(name),
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    return *p;
}

}  // namespace

std::string shownFileName(const fs::path& name) { return shown(utf8FromPath(name)); }

std::string ambiguousNameText(std::string_view shownPath) {
    return "The name " + std::string(shownPath) +
           " fits more than one file in its folder (capitals and small letters count alike).";
}

AmbiguousFileName::AmbiguousFileName(std::string shownPath)
    : std::runtime_error(ambiguousNameText(shownPath)), path_(std::move(shownPath)) {}

// Unlike findIn, this looks at folders too and keeps walking after a fit, so a second fit can be
// detected.
std::optional<fs::path> namedFile(std::string_view shownPath) {
    const fs::path given = pathFromUtf8(dropTrailingBlanks(shownPath));
    const std::string want = utf8FromPath(given.filename());
    if (want.empty()) return std::nullopt;
    const fs::path dir = given.parent_path().empty() ? fs::path(".") : given.parent_path();
    // Every entry is looked at, the one of the exact spelling too: on this
    // file system two names the old one held for one can stand side by side.
    std::optional<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!equalsIgnoreCase(dropTrailingBlanks(shownFileName(it->path().filename())), want)) continue;
        // A second fit throws even when one of the two is spelled exactly as given.
        if (found) throw AmbiguousFileName(std::string(shownPath));
        found = given.parent_path() / it->path().filename();
    }
    if (found) {
        std::error_code e;
        const auto st = fs::status(*found, e);
        // fs::status follows links. A broken link or a status error throws nothing here.
        if (!e && fs::exists(st) && !fs::is_regular_file(st)) throw NotRegularFile(*found);
    }
    return found;
}

StoredName checkStoredName(std::string_view shownPath, const fs::path& entry) {
    try {
        const auto found = namedFile(shownPath);
        // Only file names are compared; the entry is taken to be in the name's folder. No match
        // counts as Elsewhere.
        return found && found->filename() == entry.filename() ? StoredName::FindsIt : StoredName::Elsewhere;
    } catch (const AmbiguousFileName&) {
        return StoredName::Ambiguous;
    } catch (const NotRegularFile&) {
        return StoredName::Elsewhere;  // the entry read was a regular file
    }
}

std::optional<std::string> storedNameRefusal(std::string_view shownPath, const fs::path& entry,
                                             std::string_view button) {
    const StoredName found = checkStoredName(shownPath, entry);
    if (found == StoredName::FindsIt) return std::nullopt;
    if (found == StoredName::Ambiguous)
        return ambiguousNameText(shownPath) + " Rename one of the files, then press " + std::string(button) + " again.";
    return goneSinceChosenText(shownPath) + " Choose the file again.";
}

std::string goneSinceChosenText(std::string_view shownPath) {
    return "File " + std::string(shownPath) + " was renamed or removed after it was chosen.";
}

std::optional<std::string> findFile(std::string_view name, const fs::path& folder) {
    auto p = findIn(split(name, folder));
    if (!p) return std::nullopt;
    return utf8FromPath(p->filename());
}

fs::path filePath(std::string_view name, const fs::path& folder) {
    Split s = split(name, folder);
    if (auto p = findIn(s)) return *p;
    return s.dir / pathFromUtf8(s.file);
}

bool fileExists(std::string_view name, const fs::path& folder) { return findIn(split(name, folder)).has_value(); }

std::ifstream openForReading(std::string_view name, const fs::path& folder) {
    fs::path p = mustFind(name, folder);
    // When the open fails, the error code reported is permission_denied.
    std::ifstream in(p, std::ios::binary);
    if (!in)
        throw fs::filesystem_error("cannot open file", p, std::make_error_code(std::errc::permission_denied));
    return in;
}

NotRegularFile::NotRegularFile(const fs::path& p)
    : std::system_error(std::make_error_code(std::errc::invalid_argument)),
      path_(p),
      text_("File " + utf8FromPath(p) + " is not a regular file.") {}

void refuseNonRegular(const fs::path& path) {
    std::error_code ec;
    auto refuseIfThere = [](const fs::path& p) {
        std::error_code e;
        const auto st = fs::status(p, e);
        if (!e && fs::exists(st) && !fs::is_regular_file(st)) throw NotRegularFile(p);
    };
    refuseIfThere(path);
    // A path that exists as given ends the check. symlink_status counts a dangling link as
    // present, so no folder walk is done for it.
    if (fs::exists(fs::symlink_status(path, ec))) return;
    const std::string want(dropTrailingBlanks(utf8FromPath(path.filename())));
    if (want.empty()) return;
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = shownFileName(it->path().filename());
        // Every fitting entry is checked, not just the first one.
        if (equalsIgnoreCase(dropTrailingBlanks(n), want)) refuseIfThere(path.parent_path() / it->path().filename());
    }
}

bool deleteFile(std::string_view name, const fs::path& folder) {
    auto p = findIn(split(name, folder));
    if (!p) return false;
    // This overload of fs::remove throws filesystem_error when removal fails.
    return fs::remove(*p);
}

void renameFile(std::string_view from, std::string_view to, const fs::path& folder) {
    fs::path src = mustFind(from, folder);
    Split t = split(to, folder);
    auto existing = findIn(t);
    fs::path dst = t.dir / pathFromUtf8(t.file);
    if (existing) {
        std::error_code ec;
        // A target that is the source itself means a change of case only, and dst keeps the
        // spelling given. A failed test counts as a different file.
        bool same = fs::equivalent(*existing, src, ec);
        if (!same) dst = *existing;  // replace the other file, keep its spelling
    }
    fs::rename(src, dst);
}

void copyFile(std::string_view from, std::string_view to, const fs::path& folder) {
    fs::path src = mustFind(from, folder);
    // filePath reuses the spelling of a file that already fits `to`, so the overwritten file keeps
    // its name.
    fs::path dst = filePath(to, folder);
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing);
}

}  // namespace qv
