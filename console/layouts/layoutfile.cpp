/*
 * Decides whether a name the user gave leads to one readable regular file, matching the file name
 * without regard to case, and whether two such names lead to the same file. testFile reports
 * Missing for a blank name, an absent folder or an absent file, Ambiguous when several files fit,
 * and Failed with a number and description for anything else that goes wrong.
 */
#include "console/layouts/layoutfile.h"

#include "common/text/chars.h"
#include "common/text/files.h"
#include "platform/files.h"

#include <fstream>
#include <optional>

namespace qv::console {

namespace fs = std::filesystem;

namespace {

FileTest failed(int number, std::string description) {
    FileTest t;
    t.result = FileTest::Result::Failed;
    t.number = number;
    t.description = std::move(description);
    return t;
}

}  // namespace

FileTest testFile(const std::string& path) {
    FileTest t;
    // A blank name keeps the defaults: Missing, number 0, no description.
    if (trim(path).empty()) return t;
    try {
        const fs::path given = pathFromUtf8(path);
        const fs::path folder = given.parent_path();
        std::error_code ec;
        // A folder whose status cannot be read counts as missing, not failed, since the error code
        // is dropped.
        if (!folder.empty() && !fs::is_directory(folder, ec)) return t;
        // A pipe would wait for a writer, a device for input: only a regular
        // file is opened. A folder or device of that name is refused, not missing.
        std::optional<fs::path> found;
        try {
            found = namedFile(path);
        } catch (const NotRegularFile& e) {
            return failed(fileerror::PathFileAccess, e.what());
        } catch (const AmbiguousFileName& e) {
            t.result = FileTest::Result::Ambiguous;
            t.description = std::string(e.what()) + " Rename one of the files, then choose the file again.";
            return t;
        }
        if (!found) return t;
        const fs::path file = *found;
        // The stream is opened only to prove it can be read, and closes when it goes out of scope.
        std::ifstream in(file, std::ios::binary);
        if (!in) return failed(fileerror::PermissionDenied, "Permission denied: " + utf8FromPath(file) + " cannot be read");
        t.result = FileTest::Result::Ok;
        t.file = file;
        return t;
    } catch (const fs::filesystem_error& e) {
        return failed(fileerror::PathFileAccess, std::string("Path/File access error: ") + e.what());
    }
}

bool sameFile(const std::string& a, const std::string& b) {
    const FileTest first = testFile(a);
    const FileTest second = testFile(b);
    if (!first.ok() || !second.ok()) return false;
    std::error_code ec;
    // An error from equivalent counts as different files.
    return fs::equivalent(first.file, second.file, ec) && !ec;
}

}  // namespace qv::console
