#include "common/text/lines.h"

#include "common/text/chars.h"
#include "common/text/files.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>


namespace qv {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// Windows-1252 0x80..0x9F.
constexpr char16_t kSpecials[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::FILE* openFile(const std::filesystem::path& p, bool write, bool append) {
#ifdef _WIN32
    return _wfopen(p.c_str(), write ? (append ? L"ab" : L"wb") : L"rb");
#else
    return std::fopen(p.c_str(), write ? (append ? "ab" : "wb") : "rb");
#endif
}

std::string pathText(const std::filesystem::path& p) {
    std::u8string u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

}  // namespace

namespace {

// The valid UTF-8 sequence (strict: no overlong forms, no surrogates,
// nothing above U+10FFFF) that begins at p[0], a byte above 0x7F, of the n
// bytes there: its length, 0 when there is none, CutShort when the n bytes
// begin one but end before it does.
constexpr std::size_t CutShort = std::size_t(-1);

inline std::size_t sequenceAt(const unsigned char* p, std::size_t n) {
    const unsigned char c = p[0];
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;        // no overlong forms
        else if (c == 0xED) hi = 0x9F;   // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        else if (c == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
    } else return 0;
    if (n < 2) return CutShort;
    if (p[1] < lo || p[1] > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        if (k >= n) return CutShort;
        if ((p[k] & 0xC0) != 0x80) return 0;
    }
    return len;
}

// Past the ASCII from i on, sixteen bytes at a time.
inline std::size_t skipAscii(const unsigned char* p, std::size_t i, std::size_t n) {
    while (i + 16 <= n) {
        std::uint64_t w1, w2;
        std::memcpy(&w1, p + i, 8);
        std::memcpy(&w2, p + i + 8, 8);
        if ((w1 | w2) & 0x8080808080808080ULL) break;
        i += 16;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// How many bytes at the start of s are valid UTF-8; s.size() when all are.
std::size_t validUtf8Prefix(std::string_view s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    for (;;) {
        i = skipAscii(p, i, n);
        if (i == n) return n;
        const std::size_t len = sequenceAt(p + i, n - i);
        if (len == 0 || len == CutShort) return i;
        i += len;
    }
}

// The bytes above 0x7F of a file: inside valid UTF-8 sequences or not.
struct HighBytes {
    std::uint64_t utf8 = 0, other = 0;
};

// Counts the bytes above 0x7F of s into b as the UTF-8 reading takes them:
// inside a valid sequence, or each on its own. Unless s runs to the end of
// the file, a sequence cut short by the end of s is not counted: the number
// of bytes so left (at most 3) is returned, to count again with what follows.
std::size_t countHighBytes(std::string_view s, bool toTheEnd, HighBytes& b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    for (;;) {
        i = skipAscii(p, i, n);
        if (i == n) return 0;
        const std::size_t len = sequenceAt(p + i, n - i);
        if (len == CutShort && !toTheEnd) return n - i;
        if (len == 0 || len == CutShort) {
            ++b.other;
            ++i;
        } else {
            b.utf8 += len;
            i += len;
        }
    }
}

// A file is UTF-8 when more of its bytes above 0x7F are inside valid
// sequences than not, or none is outside one; else Windows-1252 (a tie too).
bool isWindows1252(const HighBytes& b) { return b.other > 0 && b.other >= b.utf8; }

void append1252(std::string& out, unsigned char c) {
    if (c < 0x80) out += char(c);
    else if (c < 0xA0) appendUtf8(out, kSpecials[c - 0x80]);
    else appendUtf8(out, c);
}

// s decoded into out: its valid UTF-8 as it stands, every other byte as
// Windows-1252. False when s was valid UTF-8 throughout.
bool decodeInto(std::string& out, std::string_view s) {
    std::size_t k = validUtf8Prefix(s);
    if (k == s.size()) {
        out.assign(s);
        return false;
    }
    out.clear();
    out.reserve(s.size() + s.size() / 2);
    for (;;) {
        out.append(s.data(), k);
        if (k == s.size()) return true;
        append1252(out, static_cast<unsigned char>(s[k]));
        s.remove_prefix(k + 1);
        k = validUtf8Prefix(s);
    }
}

// s read wholly as Windows-1252 into out. False when s is ASCII.
bool decode1252Into(std::string& out, std::string_view s) {
    std::size_t k = skipAscii(reinterpret_cast<const unsigned char*>(s.data()), 0, s.size());
    if (k == s.size()) {
        out.assign(s);
        return false;
    }
    out.assign(s.data(), k);
    out.reserve(s.size() + s.size() / 2);
    for (; k < s.size(); ++k) append1252(out, static_cast<unsigned char>(s[k]));
    return true;
}

}  // namespace

bool isValidUtf8(std::string_view s) { return validUtf8Prefix(s) == s.size(); }

std::string windows1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (char ch : s) append1252(out, static_cast<unsigned char>(ch));
    return out;
}

std::string decodeLine(std::string_view s, bool* was1252) {
    std::string out;
    const bool any1252 = decodeInto(out, s);
    if (was1252) *was1252 = any1252;
    return out;
}

bool isPaddingAfterEnd(std::string_view bytes) {
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c > ' ' && c != 0x7F) return false;
    }
    return true;
}

UnclosedQuote::UnclosedQuote(std::uint64_t line, std::uint64_t lastLine)
    : std::runtime_error("Line " + std::to_string(line) + " opens a quoted field that is not closed properly by line " +
                         std::to_string(lastLine) + "."),
      line_(line),
      lastLine_(lastLine) {}

std::string unclosedQuoteText(std::string_view file, std::uint64_t line, std::uint64_t lastLine) {
    return "Line " + std::to_string(line) + " of file " + std::string(file) +
           " opens a quoted field that is not closed properly by line " + std::to_string(lastLine) + ".";
}

std::string strayCtrlZText(std::string_view file, std::uint64_t line) {
    return "Line " + std::to_string(line) + " of file " + std::string(file) +
           " holds an end-of-file mark (Ctrl-Z) with more records after it.";
}

// ---- LineReader ------------------------------------------------------------

LineReader::LineReader(const std::filesystem::path& file, RecordForm form) : buf_(kBufferSize, '\0'), form_(form) {
    refuseNonRegular(file);
    file_ = openFile(file, false, false);
    if (!file_) throw std::system_error(errno, std::generic_category(), "cannot open " + pathText(file));
}

LineReader::LineReader(std::istream& in, RecordForm form) : in_(&in), buf_(kBufferSize, '\0'), form_(form) {}

LineReader::~LineReader() {
    if (file_) std::fclose(file_);
}

std::size_t LineReader::readSource(char* data, std::size_t size) {
    std::size_t got = 0;
    if (aheadPos_ < ahead_.size()) {
        got = std::min(size, ahead_.size() - aheadPos_);
        std::memcpy(data, ahead_.data() + aheadPos_, got);
        aheadPos_ += got;
        if (aheadPos_ == ahead_.size()) {
            ahead_ = std::string();
            aheadPos_ = 0;
        }
    }
    return got < size ? got + readRaw(data + got, size - got) : got;
}

std::size_t LineReader::readRaw(char* data, std::size_t size) {
    if (file_) {
        const std::size_t got = std::fread(data, 1, size, file_);
        if (got < size && std::ferror(file_)) throw std::system_error(errno, std::generic_category(), "read error");
        return got;
    }
    in_->read(data, std::streamsize(size));
    const std::size_t got = std::size_t(in_->gcount());
    if (in_->bad()) throw std::ios_base::failure("read error");
    return got;
}

// One pass over the source to its first Ctrl-Z, before anything else is
// read from it, then back to where it began: a file or a stream that can
// seek is read again, one that cannot is handed on from memory.
void LineReader::judgeEncoding() {
    judged_ = true;
    if (started_) return;  // passed over to its end (readRestForStrayCtrlZ): no record is left to decode
    std::streampos from = -1;
    if (in_) from = in_->tellg();
    const bool keep = in_ && from == std::streampos(-1);
    HighBytes count;
    std::size_t carried = 0;  // the start of a sequence the last block cut short
    bool first = true;
    for (;;) {
        const std::size_t got = readRaw(buf_.data() + carried, buf_.size() - carried);
        if (keep) ahead_.append(buf_.data() + carried, got);
        std::string_view block(buf_.data(), carried + got);
        if (first) {
            first = false;
            // A byte-order mark says UTF-8 whatever the count.
            if (block.size() >= 3 && std::memcmp(block.data(), "\xEF\xBB\xBF", 3) == 0) break;
        }
        bool toTheEnd = got < buf_.size() - carried;
        if (const void* z = std::memchr(block.data(), 0x1A, block.size())) {
            block = block.substr(0, std::size_t(static_cast<const char*>(z) - block.data()));
            toTheEnd = true;
        }
        carried = countHighBytes(block, toTheEnd, count);
        if (toTheEnd) {
            cp1252_ = isWindows1252(count);
            break;
        }
        std::memmove(buf_.data(), block.data() + block.size() - carried, carried);
    }
    if (file_) {
        if (std::fseek(file_, 0, SEEK_SET) != 0) throw std::system_error(errno, std::generic_category(), "read error");
    } else if (!keep) {
        in_->clear();
        if (!in_->seekg(from)) throw std::ios_base::failure("read error");
    }
}

bool LineReader::fill() {
    pos_ = end_ = 0;
    if (done_) return false;
    const std::size_t got = readSource(buf_.data(), buf_.size());
    if (got < buf_.size()) done_ = true;
    end_ = got;
    if (!started_) {
        started_ = true;
        if (end_ >= 3 && std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    }
    if (const void* z = std::memchr(buf_.data() + pos_, 0x1A, end_ - pos_)) {
        const char* at = static_cast<const char*>(z);
        ctrlZ_ = true;
        textAfterZ_ = !isPaddingAfterEnd(std::string_view(at + 1, std::size_t(buf_.data() + got - (at + 1))));
        moreAfterZ_ = !done_;
        end_ = std::size_t(at - buf_.data());
        done_ = true;
    }
    return pos_ < end_;
}

bool LineReader::textAfterCtrlZ() {
    if (!ctrlZ_) return false;
    std::string chunk;
    while (!textAfterZ_ && moreAfterZ_) {
        chunk.resize(kBufferSize);
        const std::size_t got = readSource(chunk.data(), chunk.size());
        moreAfterZ_ = got == chunk.size();
        textAfterZ_ = !isPaddingAfterEnd(std::string_view(chunk.data(), got));
    }
    return textAfterZ_;
}

std::uint64_t LineReader::readRestForStrayCtrlZ() {
    std::string_view rec;
    while (nextGathered(rec)) {
    }
    return textAfterCtrlZ() ? lines_ + (lastEnded_ ? 1 : 0) : 0;
}

bool LineReader::readLine(std::string& line) {
    if (!judged_) judgeEncoding();
    std::string_view rec;
    if (!nextGathered(rec)) return false;
    last1252_ = cp1252_ ? decode1252Into(line, rec) : decodeInto(line, rec);
    return true;
}

namespace {

// Where a line leaves the quoted field it is read in. Quotes and commas are
// ASCII, so the bytes are scanned before they are decoded.
class QuoteScan {
public:
    enum class End { Closed, Open, ClosedAmidAField };

    // One line of the record: the first, or the next one while a field is open.
    End line(std::string_view s) {
        const char* const b = s.data();
        const std::size_t n = s.size();
        std::size_t i = 0;
        for (;;) {
            const void* q = i < n ? std::memchr(b + i, '"', n - i) : nullptr;
            if (!q) break;
            const std::size_t at = std::size_t(static_cast<const char*>(q) - b);
            if (!inside_) {
                inside_ = true;
                fromFieldStart_ = fieldStartBefore(s, at);
                i = at + 1;
                continue;
            }
            if (at + 1 < n && b[at + 1] == '"') {  // one quote of the field's text
                i = at + 2;
                continue;
            }
            inside_ = false;
            i = at + 1;
            if (spanning_) {
                spanning_ = false;
                std::size_t j = i;
                while (j < n && (b[j] == ' ' || b[j] == '\t')) ++j;
                if (j < n && b[j] != ',') return End::ClosedAmidAField;
            }
        }
        if (inside_ && fromFieldStart_) {
            spanning_ = true;
            return End::Open;
        }
        return End::Closed;
    }

private:
    // Nothing but blanks between the quote at `at`, met outside any quoted
    // field, and the start of the line or a comma (which no quoted field can
    // then hold, as no quote stands between).
    static bool fieldStartBefore(std::string_view s, std::size_t at) {
        while (at > 0 && (s[at - 1] == ' ' || s[at - 1] == '\t')) --at;
        return at == 0 || s[at - 1] == ',';
    }

    bool inside_ = false;
    bool fromFieldStart_ = false;
    bool spanning_ = false;  // the open field runs on from an earlier line
};

}  // namespace

bool LineReader::nextGathered(std::string_view& rec) {
    if (!nextRecord(rec)) return false;
    recordLine_ = lines_;
    if (form_ != RecordForm::QuotedFields) return true;
    QuoteScan scan;
    QuoteScan::End end = scan.line(rec);
    if (end == QuoteScan::End::Closed) return true;
    joined_.assign(rec);  // the next read may overwrite what rec shows
    while (end == QuoteScan::End::Open) {
        std::string_view next;
        if (lines_ - recordLine_ + 1 >= QuotedRecordMostLines) throw UnclosedQuote(recordLine_, lines_);
        if (!nextRecord(next)) {
            // A stray Ctrl-Z with records after it ended the file inside the
            // field: that is the fault readRestForStrayCtrlZ names.
            if (textAfterCtrlZ()) break;
            throw UnclosedQuote(recordLine_, lines_);
        }
        joined_ += ' ';
        joined_.append(next);
        end = scan.line(next);
    }
    if (end == QuoteScan::End::ClosedAmidAField) throw UnclosedQuote(recordLine_, lines_);
    rec = joined_;
    return true;
}

bool LineReader::nextRecord(std::string_view& rec) {
    bool ended = false;
    for (;;) {
        raw_.clear();
        bool any = false;
        ended = false;
        for (;;) {
            if (pos_ == end_ && !fill()) break;
            const char* b = buf_.data() + pos_;
            std::size_t n = end_ - pos_;
            const char* nl = static_cast<const char*>(std::memchr(b, eol_, n));
            std::size_t take = nl ? std::size_t(nl - b) : n;
            any = true;
            if (nl && raw_.empty()) {  // the whole line lies in the buffer: no copy
                rec = std::string_view(b, take);
                pos_ += take + 1;
                ended = true;
                break;
            }
            raw_.append(b, take);
            pos_ += nl ? take + 1 : take;
            rec = raw_;
            if (nl) {
                ended = true;
                break;
            }
        }
        if (!any) return false;
        if (ended) {
            decided_ = true;
            break;
        }
        if (decided_) break;
        // The first line ran to the end of the file: no LF anywhere. With a CR
        // in it the file is one of CR line ends, and what was gathered is the
        // whole file: read its lines from memory.
        decided_ = true;
        if (raw_.find('\r') == std::string::npos) break;
        eol_ = '\r';
        buf_.swap(raw_);
        pos_ = 0;
        end_ = buf_.size();
    }
    if (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
    // Marked files joined into one (copy /b a.csv+b.csv) leave a mark at the
    // start of a later line: no part of its record.
    while (rec.size() >= 3 && std::memcmp(rec.data(), "\xEF\xBB\xBF", 3) == 0) rec.remove_prefix(3);
    ++lines_;
    lastEnded_ = ended;
    return true;
}

// ---- TextWriter ------------------------------------------------------------

TextWriter::TextWriter(const std::filesystem::path& file, LineEnd end, Mode mode)
    : path_(pathText(file)), eol_(end == LineEnd::CRLF ? "\r\n" : "\n"), eolLen_(end == LineEnd::CRLF ? 2 : 1) {
    if (mode == Mode::Append) {
        file_ = openFile(file, true, true);
        if (!file_) fail("cannot open");
    } else {
        replacing_ = std::make_unique<ReplacingFile>(file);
        file_ = replacing_->stream();
    }
    std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
}

TextWriter::~TextWriter() {
    if (replacing_) return;  // its destructor removes the unfinished file
    if (file_) std::fclose(file_);
}

void TextWriter::fail(const char* what) {
    int e = errno ? errno : EIO;
    throw std::system_error(e, std::generic_category(), std::string(what) + " " + path_);
}

void TextWriter::write(std::string_view text) {
    if (!file_) fail("write to closed file");
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail("cannot write");
}

void TextWriter::writeLine(std::string_view text) {
    write(text);
    write(std::string_view(eol_, eolLen_));
}

void TextWriter::flush() {
    if (!file_) return;
    errno = 0;
    if (std::fflush(file_) != 0) fail("cannot write");
}

ReplacingFile& TextWriter::finish() {
    if (!replacing_) throw std::system_error(EBADF, std::generic_category(), "cannot write " + path_);
    file_ = nullptr;
    replacing_->finish();
    return *replacing_;
}

void TextWriter::close() {
    if (!file_) return;
    if (replacing_) {
        file_ = nullptr;
        replacing_->commit();
        replacing_.reset();
        return;
    }
    errno = 0;
    bool bad = std::fflush(file_) != 0 || std::ferror(file_);
    int e = errno;
    bool closeBad = std::fclose(file_) != 0;
    file_ = nullptr;
    if (bad || closeBad) {
        errno = e ? e : errno;
        fail("cannot write");
    }
}

}  // namespace qv
