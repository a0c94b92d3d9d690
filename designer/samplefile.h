// The customer's file as the designer reads it: line by line with the suite's
// line reader (so the columns it finds are the import's), one line ahead so
// that it knows whether the line just read was the last.
#pragma once

#include "common/text/lines.h"
#include "common/text/textfile.h"

#include <filesystem>
#include <memory>
#include <string>

namespace qv::designer {

// Looks at a file before the designer works on it (common/text/textfile.h).
using qv::FileProblem;
inline FileProblem checkSampleFile(const std::filesystem::path& file) { return qv::checkTextFile(file); }

class SampleFile {
public:
    // Opens (or reopens) the file, as it stands on disk, at its beginning;
    // std::system_error when it cannot be opened.
    void open(const std::filesystem::path& file);
    void reopen() { open(path_); }
    void close();
    bool isOpen() const { return reader_ != nullptr; }

    // The next record; false when there is none left.
    bool readLine(std::string& line);
    // True when no record follows the one last read.
    bool atEnd() const { return !hasNext_; }

private:
    std::filesystem::path path_;
    std::unique_ptr<LineReader> reader_;
    std::string next_;
    bool hasNext_ = false;
};

}  // namespace qv::designer
