// Files of the platform: an output file written whole or not at all, the
// system's text for an error number, and UTF-8 text as a path. Plain C++ over
// POSIX, the lowest floor of the suite (library qv_files).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// An output file written whole or not at all: the text goes to a temporary
// file in the final file's folder, and commit() renames it over the final
// name in one step. Until then an earlier file of that name stays as it
// was; a failure or a kill leaves it so, and a link under the final name is
// replaced rather than followed. Destroyed without commit(), the temporary
// file is removed; one a killed run left (no writer holds its lock) is
// removed by the next writer of that name. Errors throw std::system_error
// with the cause.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::filesystem::path& final);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::FILE* stream() const { return file_; }
    const std::filesystem::path& finalPath() const { return final_; }
    const std::filesystem::path& temporaryPath() const { return temp_; }

    // Flushes, syncs and closes the temporary file and renames it over the
    // final name; on failure the temporary file is removed and the final
    // name keeps its earlier file.
    void commit();
    // The same under a name chosen only now, in the same folder (a PDF is
    // named after the time it was finished).
    void commit(const std::filesystem::path& final);
    // Flushes and syncs the temporary file, which stays open and held: its
    // text is on the disk and the final name is not touched yet, so that
    // commit() has only to rename it. A failure removes it and throws as
    // commit() does.
    void finish();
    // Closes and removes the temporary file (no error is raised).
    void discard();
    // The temporary file's identity (fileIdentity), known once finish() has
    // returned; a rename keeps it.
    const std::string& identity() const { return identity_; }

private:
    [[noreturn]] void fail(int error, const std::string& what);
    std::filesystem::path final_;
    std::filesystem::path temp_;
    std::FILE* file_ = nullptr;
    bool finished_ = false;
    std::string identity_;
};

// The name a printed document is written under until it is finished and
// named after its title and time (the PDF printer's temporary files are
// hidden beside it in the current folder).
inline constexpr const char* PrintingFileName = "printing.pdf";

// The hidden files that killed writers of `final` left beside it: their
// temporary files and the earlier files PlacedFiles kept. A temporary file
// a writer still holds stays; a kept earlier file is held by nobody, so
// call this only where no PlacedFiles of that name can be under way.
void removeLeftovers(const std::filesystem::path& final);

// Output files put in place as one: place() renames each finished file over
// its final name in turn and keeps that name's earlier file under a hidden
// name, until keep() lets the earlier files go. A file that cannot be put
// in place throws std::system_error as ReplacingFile::commit does; undo(),
// or the destructor when keep() was not called, then puts back every earlier
// file already replaced (a name that had none loses the new file), so that
// the names hold all the new files or all the earlier ones. Earlier files
// that a killed run left under their hidden names go as its temporary files
// do, with the next writer of the name.
class PlacedFiles {
public:
    PlacedFiles() = default;
    ~PlacedFiles();
    PlacedFiles(const PlacedFiles&) = delete;
    PlacedFiles& operator=(const PlacedFiles&) = delete;

    void place(ReplacingFile& file);
    void keep();
    void undo();

private:
    struct Earlier {
        std::filesystem::path final;
        std::filesystem::path kept;  // empty: the name had no file
    };
    std::vector<Earlier> placed_;
};

// Which file stands under a path (its device, inode, size and time last
// written; the path itself if a link), as text; "" when nothing does. A
// rename keeps it, so a file can be told from another of the same name, even
// one made later in the place of a removed one.
std::string fileIdentity(const std::filesystem::path& path);

// The system's text for an errno value ("No space left on device").
std::string errorText(int error);

// UTF-8 text <-> path, on every platform.
std::filesystem::path pathFromUtf8(std::string_view s);
std::string utf8FromPath(const std::filesystem::path& p);

}  // namespace qv
