#include "platform/lptport.h"

#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::platform {

namespace {

// Latin-1 agrees with Windows-1252 except for 0x80-0x9F, where 1252 holds
// these characters instead of control codes.
constexpr char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

bool inCodePage(char32_t c) {
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return true;
    return c > 0xFF && c <= 0xFFFF && std::find(std::begin(kHigh), std::end(kHigh), char16_t(c)) != std::end(kHigh);
}

// Letters with a stroke or bar, which Unicode does not decompose, and the
// letter each is written on.
constexpr std::pair<char16_t, char16_t> kStroked[] = {
    {0x0110, 'D'}, {0x0111, 'd'}, {0x0126, 'H'}, {0x0127, 'h'}, {0x0131, 'i'}, {0x013F, 'L'}, {0x0140, 'l'},
    {0x0141, 'L'}, {0x0142, 'l'}, {0x0166, 'T'}, {0x0167, 't'}, {0x0180, 'b'}, {0x0197, 'I'}, {0x019A, 'l'},
    {0x01B5, 'Z'}, {0x01B6, 'z'}, {0x01E4, 'G'}, {0x01E5, 'g'}, {0x0237, 'j'}, {0x023A, 'A'}, {0x023B, 'C'},
    {0x023C, 'c'}, {0x023D, 'L'}, {0x023E, 'T'}, {0x0246, 'E'}, {0x0247, 'e'}, {0x0248, 'J'}, {0x0249, 'j'},
    {0x024C, 'R'}, {0x024D, 'r'}, {0x024E, 'Y'}, {0x024F, 'y'}};

// The letter of the code page a letter it lacks is written on: its
// decomposition's first character (ŷ is y and a circumflex, ǖ is ü and a
// macron; a compatibility form counts only where it is one character, as ſ
// is s), or a stroked letter's; 0 when there is none.
char32_t baseLetter(char32_t c) {
    if (!QChar::isLetter(c)) return 0;
    for (int depth = 0; depth < 4 && !inCodePage(c); ++depth) {
        const QString d = QChar::decomposition(c);
        if (d.isEmpty()) break;
        const QList<uint> parts = d.toUcs4();
        if (QChar::decompositionTag(c) != QChar::Canonical && parts.size() != 1) break;
        c = parts.front();
    }
    if (inCodePage(c)) return c;
    for (const auto& [stroked, base] : kStroked)
        if (stroked == c) return base;
    return 0;
}

// The byte Windows-1252 has for the character at s[i], for the characters
// LPT1 prints as they stand: printable ASCII and U+00A0-U+00FF (C2 A0-BF,
// C3 80-BF), a control as a blank where `controls` allows it. Advances i
// past it; false, with i where it was, for any other.
bool plainByte(std::string_view s, std::size_t& i, bool controls, char& byte) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        if (b >= 0x20 && b != 0x7F) byte = char(b);
        else if (controls) byte = ' ';
        else return false;
        ++i;
        return true;
    }
    if ((b != 0xC2 && b != 0xC3) || i + 1 >= s.size()) return false;
    const auto c = static_cast<unsigned char>(s[i + 1]);
    if (c < 0x80 || c > 0xBF || (b == 0xC2 && c < 0xA0)) return false;
    byte = char(b == 0xC2 ? c : c + 0x40);
    i += 2;
    return true;
}

}  // namespace

std::string lptTextUtf8(std::string_view utf8) {
    char byte = 0;
    for (std::size_t i = 0; i < utf8.size();)
        if (!plainByte(utf8, i, false, byte))
            return lptText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))).toStdString();
    return std::string(utf8);
}

void appendCodePage1252(std::string_view utf8, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + utf8.size());  // a byte a character: never more than the UTF-8
    char* o = out.data() + start;
    const char* p = utf8.data();
    const std::size_t n = utf8.size();
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    for (std::size_t i = 0; i < n;) {
        // Eight bytes of printable ASCII at a time, the most of any line: a
        // high bit, a byte below 32 or a 127 among them takes the byte way.
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            const std::uint64_t del = w ^ (0x7F * ones);
            if (((w | ((w - 0x20 * ones) & ~w) | ((del - ones) & ~del)) & highs) == 0) {
                std::memcpy(o, &w, 8);
                o += 8;
                i += 8;
                continue;
            }
        }
        if (plainByte(utf8, i, true, *o)) {
            ++o;
            continue;
        }
        // Anything else goes the whole way through lptText.
        out.resize(start);
        const QByteArray bytes = toCodePage1252(QString::fromUtf8(p, qsizetype(n)));
        out.append(bytes.constData(), std::size_t(bytes.size()));
        return;
    }
    out.resize(std::size_t(o - out.data()));
}

QString lptText(const QString& text) {
    const auto plain = [](QChar ch) {
        const char16_t u = ch.unicode();
        return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF);
    };
    if (std::all_of(text.begin(), text.end(), plain)) return text;
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(composed.size());
    bool follows = false;  // a character stands before
    for (qsizetype i = 0; i < composed.size(); ++i) {
        char32_t c = composed[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < composed.size() && composed[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), composed[++i].unicode());
        if (c < 0x20 || c == 0x7F) {
            out += u' ';
        } else if (inCodePage(c)) {
            out += QChar(char16_t(c));
        } else if (QChar::isMark(c) && follows) {
            continue;  // its letter, printed, stands for both
        } else {
            const char32_t base = baseLetter(c);
            out += base ? QChar(char16_t(base)) : QChar(u'?');
        }
        follows = true;
    }
    return out;
}

QByteArray toCodePage1252(const QString& line) {
    // Every character lptText gives has its byte: a control character, which
    // would move the print head (a CR or LF in a damaged address shifts every
    // later label), is a blank already.
    const QString text = lptText(line);
    // One byte a character, written in place: a label run sends millions of lines.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u <= 0xFF) {
            *o++ = char(u);
            continue;
        }
        const auto* at = std::find(std::begin(kHigh), std::end(kHigh), u);
        *o++ = at != std::end(kHigh) ? char(0x80 + (at - std::begin(kHigh))) : '?';
    }
    return out;
}

// A plain file LPT1 is replaced whole when the run's lines are complete, as
// every output file is; a printer's device (LPT1 itself, or a link to it) is
// written directly, line by line.
struct FilePort::File {
    std::FILE* device = nullptr;
    std::optional<ReplacingFile> plain;
    bool failed = false;  // a write failed: the plain file is not put in place

    std::FILE* stream() const { return plain ? plain->stream() : device; }
    bool isOpen() const { return device || plain; }
};

namespace {
QString causeText(int error) { return QString::fromStdString(qv::errorText(error)); }
QString causeText(const std::system_error& e) { return QString::fromStdString(e.code().message()); }
QString cannotOpen(const QString& name, const QString& cause) {
    return QStringLiteral("Cannot open %1: %2").arg(name, cause);
}
QString cannotWrite(const QString& name, const QString& cause) {
    return QStringLiteral("Cannot write to %1: %2").arg(name, cause);
}
}  // namespace

FilePort::FilePort(QString name) : file_(std::make_unique<File>()), name_(std::move(name)) {}

FilePort::~FilePort() {
    if (file_->device) std::fclose(file_->device);
    // A plain file never closed keeps the earlier LPT1 (the ReplacingFile
    // removes its temporary file).
}

bool FilePort::open() {
    if (file_->isOpen()) return true;
    file_->failed = false;
    const QByteArray path = name_.toLocal8Bit();
    struct stat link {};
    const bool present = ::lstat(path.constData(), &link) == 0;
    if (!present && errno != ENOENT) {
        error_ = cannotOpen(name_, causeText(errno));
        return false;
    }
    if (present && S_ISDIR(link.st_mode)) {
        error_ = cannotOpen(name_, causeText(EISDIR));
        return false;
    }
    // What the name leads to: a link's target, else the entry itself.
    struct stat target = link;
    if (present && S_ISLNK(link.st_mode) && ::stat(path.constData(), &target) != 0) {
        // The printer's device is not there (switched off, unplugged):
        // writing a file there instead would print nothing, and the user's
        // link must stay.
        error_ = cannotOpen(name_, causeText(errno));
        return false;
    }
    // A plain file, or a link to one, is replaced like any output file: what
    // a link points to is never written.
    const bool direct = present && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
    direct_ = direct;
    if (direct) {
        // No O_CREAT: a device that went away between the look and the open
        // never becomes a file. A pipe nobody reads is refused at once
        // rather than waited on for ever.
        const bool fifo = S_ISFIFO(target.st_mode);
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (fifo ? O_NONBLOCK : 0));
        if (fd >= 0 && fifo) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (fd >= 0) file_->device = ::fdopen(fd, "wb");
        if (!file_->device) {
            const int e = errno;
            if (fd >= 0) ::close(fd);
            error_ = cannotOpen(name_, causeText(e));
            return false;
        }
        return true;
    }
    try {
        file_->plain.emplace(qv::pathFromUtf8(name_.toStdString()));
    } catch (const std::system_error& e) {
        error_ = cannotOpen(name_, causeText(e));
        return false;
    }
    return true;
}

bool FilePort::writeLine(const QString& line) {
    if (!ready()) return false;
    QByteArray bytes = toCodePage1252(line);
    bytes += "\r\n";
    return put(bytes.constData(), std::size_t(bytes.size()));
}

bool FilePort::writeUtf8Line(std::string_view line) {
    if (!ready()) return false;
    bytes_.clear();
    appendCodePage1252(line, bytes_);
    bytes_ += "\r\n";
    return put(bytes_.data(), bytes_.size());
}

bool FilePort::ready() {
    if (!file_->isOpen()) {
        error_ = QStringLiteral("%1 is not open").arg(name_);
        return false;
    }
    return !file_->failed;
}

bool FilePort::put(const char* bytes, std::size_t n) {
    if (std::fwrite(bytes, 1, n, file_->stream()) != n) {
        file_->failed = true;
        error_ = cannotWrite(name_, causeText(errno));
        return false;
    }
    return true;
}

bool FilePort::close() {
    if (!file_->isOpen()) return true;
    if (file_->plain) {
        // After a failed write the earlier file stays: a cut LPT1 is never
        // put in its place.
        const bool failed = file_->failed;
        bool ok = !failed;
        if (failed) {
            file_->plain->discard();
        } else {
            try {
                file_->plain->commit();
            } catch (const std::system_error& e) {
                error_ = cannotWrite(name_, causeText(e));
                ok = false;
            }
        }
        file_->plain.reset();
        file_->failed = false;
        return ok;
    }
    const bool flushed = std::fflush(file_->device) == 0;
    const int err = errno;
    const bool closed = std::fclose(file_->device) == 0;
    file_->device = nullptr;
    const bool failed = file_->failed;
    file_->failed = false;
    if (failed) return false;
    if (!flushed || !closed) {
        error_ = cannotWrite(name_, causeText(flushed ? errno : err));
        return false;
    }
    return true;
}

void FilePort::abandon() {
    if (file_->plain) file_->plain->discard();
    file_->plain.reset();
    if (file_->device) std::fclose(file_->device);
    file_->device = nullptr;
    file_->failed = false;
}

namespace {
std::shared_ptr<LinePort>& portSlot() {
    static std::shared_ptr<LinePort> port;
    return port;
}
}  // namespace

LinePort& lptPort() {
    auto& p = portSlot();
    if (!p) p = std::make_shared<FilePort>();
    return *p;
}

void setLptPort(std::shared_ptr<LinePort> port) { portSlot() = std::move(port); }

}  // namespace qv::platform
