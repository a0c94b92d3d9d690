// The parallel port LPT1 that dot-matrix labels are written to.
//
// LPT1 is the file of that bare name in the current folder; a user makes it
// a link to the printer's device. Lines are written whole with CRLF after
// each, trailing blanks kept; characters outside ASCII go in the printer's
// single-byte code page (Windows-1252) as lptText gives them; a control
// character (below 32, and 127) goes as a blank.
// A port that cannot be opened or written is an error the caller sees (the
// functions return false and lastError() says why).
//
// A device (LPT1 itself, or a link to one) is written directly. Otherwise
// LPT1 is a plain file, written beside under a hidden name and put in place
// by close(): an earlier LPT1 stays until the new one is complete, a failed,
// abandoned or unclosed run leaves it, and a link to a plain file is
// replaced, never written through. A link to nothing (the printer's device
// is not there) is refused.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <string_view>

namespace qv::platform {

class LinePort {
public:
    virtual ~LinePort() = default;
    virtual bool open() = 0;                        // opens for output
    virtual bool writeLine(const QString& line) = 0;  // the line and CRLF
    // The same for a line in UTF-8 (a label row's), without making a QString
    // of it where the port need not.
    virtual bool writeUtf8Line(std::string_view line) {
        return writeLine(QString::fromUtf8(line.data(), qsizetype(line.size())));
    }
    virtual bool close() = 0;                       // flushes (puts a plain file in place); false when that or a write failed
    virtual void abandon() = 0;                     // closes, putting nothing in place: an earlier plain file stays
    virtual QString lastError() const = 0;
    // True when the lines went straight to a device as written, so that an
    // abandoned run has printed what it wrote; a plain file keeps none of it.
    virtual bool writesThrough() const { return false; }
};

// LPT1 (or another bare name) in the current folder.
class FilePort : public LinePort {
public:
    explicit FilePort(QString name = QStringLiteral("LPT1"));
    ~FilePort() override;
    bool open() override;
    bool writeLine(const QString& line) override;
    bool writeUtf8Line(std::string_view line) override;
    bool close() override;
    void abandon() override;
    QString lastError() const override { return error_; }
    bool writesThrough() const override { return direct_; }

private:
    bool ready();  // open, and no write has failed
    bool put(const char* bytes, std::size_t n);
    struct File;
    std::unique_ptr<File> file_;
    QString name_;
    QString error_;
    std::string bytes_;  // the line being written, kept from line to line
    bool direct_ = false;  // the last open found a device
};

// The characters LPT1 prints for a text, one for each byte it sends:
// accents composed with their letters first (e and U+0308 print "ë"); a
// letter Windows-1252 lacks as its base letter where it has one ("ŷ" prints
// "y", "Ł" "L"), an accent that composes with nothing left out after its
// letter, anything else as "?"; a control character as a blank.
QString lptText(const QString& text);

// Windows-1252 bytes of a text, one for each character of lptText(text).
QByteArray toCodePage1252(const QString& text);

// The same two for a UTF-8 text, giving exactly what they give. A text of
// printable ASCII and U+00A0-U+00FF, which LPT1 prints as it stands (a
// label's lines once lptText has been through them), is taken straight from
// its bytes, with controls as blanks in appendCodePage1252; any other goes
// through the two above.
std::string lptTextUtf8(std::string_view utf8);
void appendCodePage1252(std::string_view utf8, std::string& out);  // appends the bytes to `out`

// "The" port of the program: a FilePort on LPT1 unless a test installed another.
LinePort& lptPort();
void setLptPort(std::shared_ptr<LinePort> port);

}  // namespace qv::platform
