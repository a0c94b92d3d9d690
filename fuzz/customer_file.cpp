// The customer's file as every program first reads it: the first look at
// the file, the line reader over the file, over a stream and over a stream
// that cannot seek (the encoding judged from the whole file alike), and the
// type test and comma split of each record.
#include "fuzz/fuzzkit.h"

#include "common/text/delimited.h"
#include "common/text/lines.h"
#include "common/text/textfile.h"

#include <sstream>

namespace {

using qv::fuzz::bytes;

// A stream that cannot seek: the reader keeps what it reads ahead.
class UnseekableBuf : public std::streambuf {
public:
    explicit UnseekableBuf(std::string_view bytes) : bytes_(bytes) {
        char* b = bytes_.data();
        setg(b, b, b + bytes_.size());
    }

private:
    std::string bytes_;
};

std::vector<std::string> records(qv::LineReader& reader) {
    std::vector<std::string> out;
    std::string line;
    while (reader.readLine(line)) {
        // Every record is UTF-8 (a file judged UTF-8 keeps its valid UTF-8
        // and reads any other byte as Windows-1252; one judged Windows-1252
        // reads every byte so); no line end and nothing from a Ctrl-Z on is
        // in it.
        QV_FUZZ_CHECK(qv::isValidUtf8(line));
        QV_FUZZ_CHECK(line.find('\n') == std::string::npos);
        QV_FUZZ_CHECK(line.find('\x1a') == std::string::npos);
        QV_FUZZ_CHECK(line.rfind("\xEF\xBB\xBF", 0) != 0);  // no byte-order mark begins a record
        out.push_back(line);
        QV_FUZZ_CHECK(reader.lineNumber() == out.size());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = bytes(data, size);
    const std::string path = qv::fuzz::writeFile("CUSTOMER.TXT", in);

    const qv::FileProblem problem = qv::checkTextFile(path);

    qv::LineReader fromFile{std::filesystem::path(path)};
    const std::vector<std::string> lines = records(fromFile);
    std::istringstream stream(std::string(in), std::ios::binary);
    qv::LineReader fromStream(stream);
    QV_FUZZ_CHECK(records(fromStream) == lines);
    UnseekableBuf buf(in);
    std::istream unseekable(&buf);
    qv::LineReader fromUnseekable(unseekable);
    QV_FUZZ_CHECK(records(fromUnseekable) == lines);
    // A file valid UTF-8 throughout is read as it stands.
    if (qv::isValidUtf8(in))
        for (const std::string& line : lines) QV_FUZZ_CHECK(in.find(line) != std::string_view::npos);

    // The first look and the reader agree on whether there is a record, and
    // on a Ctrl-Z before any record with records after it.
    const std::uint64_t stray = fromFile.readRestForStrayCtrlZ();
    if (problem == qv::FileProblem::Empty) QV_FUZZ_CHECK(lines.empty() && stray == 0);
    if (problem == qv::FileProblem::TextAfterEnd) QV_FUZZ_CHECK(lines.empty() && stray == 1);
    if (problem == qv::FileProblem::None) QV_FUZZ_CHECK(!lines.empty());

    // Read as a quoted file: every record begins on the line after the last
    // one's, spans at most the limit of lines, and the same lines are read;
    // or the one refusal, within them.
    std::istringstream quotedStream(std::string(in), std::ios::binary);
    qv::LineReader quoted(quotedStream, qv::RecordForm::QuotedFields);
    try {
        std::uint64_t last = 0;
        std::string record;
        while (quoted.readLine(record)) {
            QV_FUZZ_CHECK(qv::isValidUtf8(record));
            QV_FUZZ_CHECK(record.find('\n') == std::string::npos);
            QV_FUZZ_CHECK(quoted.recordLine() == last + 1);
            QV_FUZZ_CHECK(quoted.lineNumber() - quoted.recordLine() < qv::QuotedRecordMostLines);
            last = quoted.lineNumber();
        }
        QV_FUZZ_CHECK(last == lines.size());
    } catch (const qv::UnclosedQuote& e) {
        QV_FUZZ_CHECK(e.line() <= e.lastLine() && e.lastLine() <= lines.size());
    }

    std::vector<std::string> fields;
    for (const std::string& record : lines) {
        const std::string type = qv::DetectType(record);
        QV_FUZZ_CHECK(type == qv::TypeFixed || qv::isDelimited(type));
        for (auto doubled : {qv::DoubledQuote::Toggles, qv::DoubledQuote::IsOneQuote}) {
            qv::splitCommaFields(record, fields, doubled);
            QV_FUZZ_CHECK(!fields.empty());
            for (const std::string& f : fields) QV_FUZZ_CHECK(qv::isValidUtf8(f));
        }
    }
    return 0;
}
