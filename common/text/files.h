// The suite's own files, found without regard to case, as on the old
// platform: "dovodedod.dat" finds DOVODEDOD.DAT.
//
// A name may carry a folder part ("sub/x.txt"); only its last part (the file
// name) is matched without regard to case (ASCII and Latin-1 letters, see
// lcase in chars.h) and to trailing blanks; folders are taken as given.
// Relative names are taken in `folder` (by default the current directory).
// Names are UTF-8. A name that matches no file stands for a new file with the
// spelling given (trailing blanks removed). Failures of the file system throw
// std::filesystem::filesystem_error.
//
// A file whose name on disk is not UTF-8 (a Windows-1252 byte, as some
// archive tools extract Windows names: "Zo\xEB.csv") is shown by its name
// decoded as a customer's line is (shownFileName: "Zoë.csv"), and that name
// finds it.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace qv {

// A file's name as the programs show it: its bytes when they are UTF-8, else
// decoded as a line of a customer's file is (lines.h: valid UTF-8 kept, each
// other byte read as Windows-1252).
std::string shownFileName(const std::filesystem::path& name);

// A customer's file is stored by its name as shown (MailFile, the layout
// row) and may be typed so. Such a name must fit one entry of its folder:
// where two fit it (ZO\xCB.CSV, shown ZOË.CSV, beside zoë.csv; Zo\xEB.csv
// beside Zoë.csv) either could be read, and one of them is another
// customer's. A program handed the entry itself (a row of the file chooser)
// reads that entry and looks no name up.

// "The name <path> fits more than one file in its folder (capitals and small
// letters count alike)." Each program adds what to do.
std::string ambiguousNameText(std::string_view shownPath);

// A customer's file name that more than one entry of its folder fits.
class AmbiguousFileName : public std::runtime_error {
public:
    explicit AmbiguousFileName(std::string shownPath);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The entry a customer's file name (as shown; its folder part taken as
// given) names: the one entry of the folder, of whatever kind, whose shown
// name equals the name's last part without regard to case and trailing
// blanks. Nullopt when there is none; AmbiguousFileName when there is more
// than one, an exact spelling included; NotRegularFile when the one is not a
// regular file (links are followed).
std::optional<std::filesystem::path> namedFile(std::string_view shownPath);

// Whether a name about to be stored finds again the entry that was read
// (`entry`, in the name's folder): FindsIt; Ambiguous when more than one
// entry fits the name; Elsewhere when it finds another entry or none (the
// file was renamed or removed after it was chosen).
enum class StoredName { FindsIt, Ambiguous, Elsewhere };
StoredName checkStoredName(std::string_view shownPath, const std::filesystem::path& entry);

// "File <path> was renamed or removed after it was chosen."
std::string goneSinceChosenText(std::string_view shownPath);

// Why a name about to be stored may not be (checkStoredName), with what to
// do: rename one of the files, then press `button` again, or choose the file
// again. Nothing when the name finds the entry read and no other.
std::optional<std::string> storedNameRefusal(std::string_view shownPath, const std::filesystem::path& entry,
                                             std::string_view button);

// The name of the file (not folder) present whose name (as shown) equals the
// last part of `name` ignoring case and trailing blanks, or nullopt; the
// result is the name on disk.
std::optional<std::string> findFile(std::string_view name, const std::filesystem::path& folder = ".");

// The path to use for `name`: the matching file when there is one, else the
// name as given (trailing blanks removed) in its folder.
std::filesystem::path filePath(std::string_view name, const std::filesystem::path& folder = ".");

bool fileExists(std::string_view name, const std::filesystem::path& folder = ".");

// Opened in binary mode; std::filesystem::filesystem_error when there is no
// such file or it cannot be opened.
std::ifstream openForReading(std::string_view name, const std::filesystem::path& folder = ".");

// Deletes the matching file; false when there was none.
bool deleteFile(std::string_view name, const std::filesystem::path& folder = ".");

// Renames the matching file `from` (filesystem_error when there is none) to
// `to`. A file that already matches `to` is replaced, and the result keeps
// that file's spelling; otherwise the new name takes the spelling given.
// Renaming a file to its own name in another case changes its case.
void renameFile(std::string_view from, std::string_view to, const std::filesystem::path& folder = ".");

// Copies the matching file `from` (filesystem_error when there is none) to
// `to`, overwriting a file that matches `to` (which keeps its spelling).
void copyFile(std::string_view from, std::string_view to, const std::filesystem::path& folder = ".");

// Input files must be regular files: opening a FIFO waits for a writer for
// ever, and a folder or a device holds no records. Every reader of an input
// file refuses the others by name before it opens anything.
class NotRegularFile : public std::system_error {
public:
    explicit NotRegularFile(const std::filesystem::path& p);
    // "File <path> is not a regular file."
    const char* what() const noexcept override { return text_.c_str(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::string text_;
};

// Throws NotRegularFile when `path` is there, or an entry of its folder
// matches its name without regard to case, and it is not a regular file
// (links are followed). Nothing there is no fault here.
void refuseNonRegular(const std::filesystem::path& path);

}  // namespace qv
