// Text files by lines: one reader for every input file of the suite, one
// writer for every output file.
//
// Encoding. Inside the programs every text is UTF-8. Customers' files and
// the Post Office's files come from Windows and are mostly ASCII, sometimes
// Windows-1252 (the old runtime's code page, and a spreadsheet's "CSV" saved
// on Windows), sometimes UTF-8, and now and then UTF-8 with a byte typed in
// another program ("Zoë ... £5" with the pound sign as the one byte 0xA3).
// Two Windows-1252 bytes can form valid UTF-8 (a capital with an accent and
// a sign: "É’" is the UTF-8 of "ɒ"), so no line can tell its own encoding;
// LineReader judges the whole file once, before its first record, from its
// bytes above 0x7F up to the first Ctrl-Z:
//   - more of them belong to valid UTF-8 sequences (strict: no overlong
//     forms, no surrogates, nothing above U+10FFFF) than not, or none is
//     outside one: the file is UTF-8, and a byte outside a valid sequence is
//     read as Windows-1252, one character (decodeLine);
//   - as many or more are outside one (a tie too: a file that could be either
//     is a Windows file, as nearly all customers' files are): the file is
//     Windows-1252, every byte one character;
//   - a UTF-8 byte-order mark at the start of the file makes it UTF-8 (with
//     its stray bytes read as Windows-1252), whatever the count.
// The specials 0x80..0x9F map as Windows maps them (0x80 -> U+20AC euro,
// 0x92 -> U+2019, 0x9F -> U+0178, ...); the five bytes that Windows-1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control
// characters U+0081 etc., as MultiByteToWideChar makes them. A file whose
// only Windows-1252 bytes form valid pairs, or whose pairs hold more bytes
// than its lone ones, still reads as UTF-8: nothing in it tells otherwise.
// TextWriter writes the UTF-8 it is given, without a byte-order mark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

bool isValidUtf8(std::string_view s);
std::string windows1252ToUtf8(std::string_view s);
// s decoded as a line of a UTF-8 file: its valid UTF-8 kept, each other byte
// read as Windows-1252; *was1252 tells whether any byte was.
std::string decodeLine(std::string_view s, bool* was1252 = nullptr);

// Whether bytes after an end-of-file mark (Ctrl-Z) are padding only: line
// ends, blanks, more Ctrl-Zs, NULs, DEL and the other control bytes a disk
// pads a last sector with. Anything printable is text, a byte above 0x7F
// too.
bool isPaddingAfterEnd(std::string_view bytes);

// The one message for a Ctrl-Z with records after it, which a reader would
// pass over: "Line <line> of file <file> holds an end-of-file mark (Ctrl-Z)
// with more records after it." A program adds what follows from it.
std::string strayCtrlZText(std::string_view file, std::uint64_t line);

// What a record is: a line, or in a comma-delimited file (whose splitters
// honour quotes) also the lines that a quoted field holding line breaks runs
// on to (a spreadsheet's cell typed over several lines).
enum class RecordForm { Lines, QuotedFields };

// In the QuotedFields form a record spans at most this many lines: a stray
// quote must not gather the rest of a file of a million lines into memory.
inline constexpr std::uint64_t QuotedRecordMostLines = 100;

// A quoted field that opens on line() of the file and is not closed properly
// by lastLine(): the file ends first, the record would pass
// QuotedRecordMostLines lines, or the quote that closes it stands before
// something else than a comma or the end of its line (a stray quote, whose
// record would swallow the next). what() is unclosedQuoteText without a file.
class UnclosedQuote : public std::runtime_error {
public:
    UnclosedQuote(std::uint64_t line, std::uint64_t lastLine);
    std::uint64_t line() const { return line_; }
    std::uint64_t lastLine() const { return lastLine_; }

private:
    std::uint64_t line_, lastLine_;
};

// "Line <line> of file <file> opens a quoted field that is not closed
// properly by line <lastLine>." A program adds what follows from it.
std::string unclosedQuoteText(std::string_view file, std::uint64_t line, std::uint64_t lastLine);

// Streams the records of a text file, one per line, in the memory of its
// longest line (buffered reads of 64 KiB); a file of CR line ends is held
// whole, as its first line would be:
//   - a line ends at LF; the line end is not part of the record, nor one CR
//     before the LF or at the end of the last line (LF and CRLF files alike);
//     a CR elsewhere in a line stays in its record;
//   - a file in which no LF occurs but CRs do (the old Macintosh form) has CR
//     as its line end. Only the whole file can tell: the reader takes LF as
//     soon as it meets one, so only a file with no LF in its first buffer
//     decides at its end; until then its first line is gathered in memory,
//     as a line is anyway, and the file is never read twice;
//   - an empty line in the middle of the file is an empty record;
//   - a last line without a line end is still a record; after a final LF
//     there is no further (empty) record;
//   - the first Ctrl-Z byte (0x1A) ends the file, as on the old platform:
//     it and everything after it are ignored, so text before it on its line
//     is the last record, and a Ctrl-Z alone on the last line is no record.
//     A reader that must not lose records behind a stray Ctrl-Z ends with
//     readRestForStrayCtrlZ;
//   - a UTF-8 byte-order mark at the start of the file is skipped, and so is
//     one at the start of any line (marked files joined into one);
//   - in the QuotedFields form a line that ends inside a quoted field that
//     began at the start of a field (after nothing but blanks from the
//     start of the record or a comma) goes on with the next line, the line
//     break read as one blank, until the field is closed; two quotes in a
//     row inside it are one quote of its text, as the splitters read them.
//     The record's line (recordLine) is the one it began on. The quote that
//     closes a field begun on an earlier line must stand before a comma or
//     the end of its line (blanks between), else UnclosedQuote, as at the
//     end of the file or past QuotedRecordMostLines lines. A quote that opens
//     amid a field runs to the end of its line only, as in the Lines form;
//   - each record is decoded as described above, by the encoding judged from
//     the whole file before the first record is read (a pass that skips
//     ASCII a word at a time; the designer's few records are read as the
//     import reads them all).
// Read errors throw std::system_error (std::ios_base::failure for streams).
class LineReader {
public:
    // Opens the file; std::system_error when it cannot be opened, and
    // NotRegularFile (files.h) before any open when it is no regular file.
    explicit LineReader(const std::filesystem::path& file, RecordForm form = RecordForm::Lines);
    // Reads from a stream opened by the caller (binary mode), which must
    // outlive the reader, from where it stands. To judge the encoding the
    // stream is read ahead to its end (or first Ctrl-Z) and put back; one
    // that cannot seek keeps what was read ahead in memory.
    explicit LineReader(std::istream& in, RecordForm form = RecordForm::Lines);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next record into line; false at the end of the file.
    bool readLine(std::string& line);

    std::uint64_t lineNumber() const { return lines_; }      // lines read so far
    std::uint64_t recordLine() const { return recordLine_; } // the line the last record began on
    bool lastLineWas1252() const { return last1252_; }       // a byte of the last record read as Windows-1252

    // Reads the rest of the file, records not yet read included (passed over
    // undecoded), and gives the line of the Ctrl-Z that ended it when
    // anything but padding (isPaddingAfterEnd) follows it: the line of the
    // text before it, or the one after the last line end. 0 when no Ctrl-Z
    // ended the file or only padding follows it. readLine finds no more
    // records afterwards. In the QuotedFields form the records passed over
    // are gathered as readLine gathers them, and UnclosedQuote thrown alike.
    std::uint64_t readRestForStrayCtrlZ();

private:
    bool fill();
    bool nextRecord(std::string_view& rec);  // the next line undecoded, valid until the next read
    bool nextGathered(std::string_view& rec);  // the next record undecoded, in the reader's form
    bool textAfterCtrlZ();  // a Ctrl-Z ended the file and text follows it (read on to tell)
    std::size_t readSource(char* data, std::size_t size);  // got < size: the source is exhausted
    std::size_t readRaw(char* data, std::size_t size);     // the same, past what was read ahead
    void judgeEncoding();  // before the first record: the whole source read ahead and put back

    std::FILE* file_ = nullptr;
    std::istream* in_ = nullptr;
    std::string buf_;
    std::size_t pos_ = 0, end_ = 0;
    bool done_ = false;     // source exhausted or Ctrl-Z met
    bool started_ = false;  // byte-order mark checked
    char eol_ = '\n';       // '\r' once the file is known to hold no LF
    bool decided_ = false;  // an LF met, or the whole file read without one
    std::string raw_;
    RecordForm form_;
    std::string joined_;  // a record of several lines
    std::uint64_t lines_ = 0;
    std::uint64_t recordLine_ = 0;
    bool last1252_ = false;
    bool judged_ = false;     // the encoding judged
    bool cp1252_ = false;     // the file read as Windows-1252
    std::string ahead_;       // read ahead from a stream that cannot seek, not yet handed on
    std::size_t aheadPos_ = 0;
    bool lastEnded_ = true;   // the last record ended at a line end (or there was none)
    bool ctrlZ_ = false;      // a Ctrl-Z ended the file
    bool textAfterZ_ = false; // text seen after it
    bool moreAfterZ_ = false; // the source may hold more after what was seen
};

enum class LineEnd { CRLF, LF };

class ReplacingFile;

// Writes UTF-8 text lines with the chosen line end. Every write error
// throws std::system_error, also those that show only when the buffer is
// flushed: call close() to see them.
//
// Truncate replaces the file whole: the lines go to a temporary file beside
// it (ReplacingFile) and close() puts it under the final name, so a failed
// or killed run leaves the earlier file, never a cut one. A writer destroyed
// without close() leaves the earlier file too. Append writes in place and
// its destructor closes the file (swallowing errors).
class TextWriter {
public:
    enum class Mode { Truncate, Append };
    explicit TextWriter(const std::filesystem::path& file, LineEnd end = LineEnd::CRLF,
                        Mode mode = Mode::Truncate);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void write(std::string_view text);      // no line end
    void writeLine(std::string_view text);  // text and the line end
    void flush();
    void close();
    // Truncate: writes the lines out and syncs them without putting the file
    // in place; the file to put in place, with others (PlacedFiles), or to
    // commit. Nothing more can be written.
    ReplacingFile& finish();

private:
    [[noreturn]] void fail(const char* what);
    std::unique_ptr<ReplacingFile> replacing_;
    std::FILE* file_ = nullptr;
    std::string path_;
    const char* eol_;
    std::size_t eolLen_;
};

}  // namespace qv
