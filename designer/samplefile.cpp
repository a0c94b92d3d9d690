#include "designer/samplefile.h"

namespace qv::designer {

void SampleFile::open(const std::filesystem::path& file) {
    close();
    path_ = file;
    reader_ = std::make_unique<LineReader>(file);
    hasNext_ = reader_->readLine(next_);
}

void SampleFile::close() {
    reader_.reset();
    next_.clear();
    hasNext_ = false;
}

bool SampleFile::readLine(std::string& line) {
    if (!reader_ || !hasNext_) return false;
    line = std::move(next_);
    next_.clear();
    hasNext_ = reader_->readLine(next_);
    return true;
}

}  // namespace qv::designer
