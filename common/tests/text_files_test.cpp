/*
 * Exercises the library's lookup of files by a name typed or stored in any case, with trailing
 * blanks, or shown decoded when the name on disk is not UTF-8, and the path, open, delete, rename
 * and copy calls built on that lookup. The FilesTest fixture gives each test a fresh temporary
 * folder; tests write files with put, call the library, and compare the spelling it reports, the
 * resulting folder contents, or the bytes read back. A later test checks that pipes, folders and
 * devices are refused for reading by the path as it is really spelt, under a Watchdog so that a
 * blocking open of a pipe cannot stall the run.
 */
#include "common/text/files.h"
#include "common/text/lines.h"
#include "platform/files.h"
#include "platform/testing/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <set>
#include <vector>

namespace fs = std::filesystem;
using namespace qv;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void put(const std::string& name, const std::string& text) {
        // Binary mode writes the text byte for byte, so line ends such as "\r\n" reach the disk
        // unchanged.
        std::ofstream(dir_ / pathFromUtf8(name), std::ios::binary) << text;
    }
    std::string get(const std::string& name) {
        std::ifstream in(dir_ / pathFromUtf8(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::set<std::string> names() {
        std::set<std::string> r;
        // A set makes comparisons independent of directory order; each name goes through
        // utf8FromPath as the library would show it.
        for (auto& e : fs::directory_iterator(dir_)) r.insert(utf8FromPath(e.path().filename()));
        return r;
    }
    qv::testkit::TempFolder folder_;
    // This must stay declared after folder_, since members are initialised in declaration order
    // and dir_ is taken from the folder.
    const fs::path dir_ = folder_.dir();
};

TEST_F(FilesTest, FindIgnoresCaseAndTrailingBlanks) {
    put("DOVODEDOD.DAT", "x");
    put("Zoë.txt", "y");
    // findFile returns the spelling found on disk, not the one asked for.
    EXPECT_EQ(findFile("dovodedod.dat", dir_), "DOVODEDOD.DAT");
    EXPECT_EQ(findFile("DOVODEDOD.DAT", dir_), "DOVODEDOD.DAT");
    EXPECT_EQ(findFile("dovodedod.dat   ", dir_), "DOVODEDOD.DAT");
    // Case is ignored beyond ASCII too: "Ë" finds "ë".
    EXPECT_EQ(findFile("ZOË.TXT", dir_), "Zoë.txt");
    // A prefix of a name does not match, and an empty name finds nothing.
    EXPECT_FALSE(findFile("dovodedod.da", dir_));
    EXPECT_FALSE(findFile("", dir_));
    EXPECT_TRUE(fileExists("dovodedod.DAT", dir_));
    EXPECT_FALSE(fileExists("missing.dat", dir_));
}

// A name that is not UTF-8 (a Windows-1252 byte, as some archive tools
// extract Windows names) is shown decoded, and that name finds the file by
// its real name.
TEST_F(FilesTest, ANameThatIsNotUtf8IsFoundByTheNameShown) {
    // A lone 0xEB byte is not valid UTF-8, so shownFileName reads it as Windows-1252, where it is
    // "ë".
    put("Zo\xEB.csv", "z");
    EXPECT_EQ(shownFileName("Zo\xEB.csv"), "Zoë.csv");
    EXPECT_EQ(shownFileName("Zoë.csv"), "Zoë.csv");
    EXPECT_EQ(findFile("Zoë.csv", dir_), "Zo\xEB.csv");
    EXPECT_EQ(findFile("ZOË.CSV", dir_), "Zo\xEB.csv");
    // namedFile takes a whole path and answers with the path really on disk.
    EXPECT_EQ(namedFile(utf8FromPath(dir_ / "ZOË.CSV")), dir_ / "Zo\xEB.csv");
    // A file of that very name in UTF-8 is itself.
    put("Zoë.csv", "u");
    // With both files present, the UTF-8 name spelt exactly is preferred over the one that only
    // decodes to it.
    EXPECT_EQ(findFile("Zoë.csv", dir_), "Zoë.csv");
}

// A customer's file name as stored or typed must fit one entry of its folder:
// two that fit it, whatever their kind or spelling, leave it refused, for
// either might be another customer's file.
TEST_F(FilesTest, ACustomersFileNameFitsOneEntryOrIsRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> files;  // names on disk; a trailing '/' makes a folder
        std::string name;                // as stored or typed, in dir_
        std::optional<std::string> found;  // name on disk; nullopt with `ambiguous` false: none
        // Set when namedFile must throw AmbiguousFileName; found is then unused.
        bool ambiguous;
    };
    const Case cases[] = {
        {"case ignored", {"CUST.CSV"}, "cust.csv", "CUST.CSV", false},
        {"trailing blanks", {"cust.csv"}, "cust.csv  ", "cust.csv", false},
        {"a name not UTF-8 by its name shown", {"ZO\xCB.CSV"}, "Zoë.csv", "ZO\xCB.CSV", false},
        {"missing", {"other.csv"}, "cust.csv", std::nullopt, false},
        {"shown alike in another case", {"ZO\xCB.CSV", "zoë.csv"}, "ZOË.CSV", std::nullopt, true},
        {"shown alike exactly", {"Zo\xEB.csv", "Zoë.csv"}, "Zoë.csv", std::nullopt, true},
        {"an exact spelling beside another case", {"a.txt", "A.TXT"}, "a.txt", std::nullopt, true},
        {"a folder of the name too", {"cust.csv", "CUST.CSV/"}, "cust.csv", std::nullopt, true},
    };
    for (const auto& c : cases) {
        qv::testkit::TempFolder folder;
        for (const auto& f : c.files) {
            // Strips the slash and makes a folder, so a folder can compete with a file for the
            // name.
            if (f.back() == '/')
                fs::create_directory(folder.dir() / f.substr(0, f.size() - 1));
            else
                std::ofstream(folder.dir() / f) << "x";
        }
        const std::string name = utf8FromPath(folder.dir()) + "/" + c.name;
        if (c.ambiguous) {
            try {
                namedFile(name);
                ADD_FAILURE() << c.what << ": not refused";
            } catch (const AmbiguousFileName& e) {
                EXPECT_EQ(std::string(e.what()), "The name " + name +
                                                     " fits more than one file in its folder (capitals and small "
                                                     "letters count alike).")
                    << c.what;
            }
        } else if (c.found) {
            // namedFile returns the real spelling joined to the folder, as given in the case.
            EXPECT_EQ(namedFile(name), folder.dir() / *c.found) << c.what;
        } else {
            EXPECT_EQ(namedFile(name), std::nullopt) << c.what;
        }
    }
}

// A name about to be stored must find again the file that was read.
TEST_F(FilesTest, AStoredNameFindsTheFileRead) {
    put("ZO\xCB.CSV", "chosen");
    const std::string shown = utf8FromPath(dir_) + "/ZOË.CSV";
    // The shown name leads back to the very file read.
    EXPECT_EQ(checkStoredName(shown, dir_ / "ZO\xCB.CSV"), StoredName::FindsIt);
    put("zoë.csv", "another customer's");
    // A second entry now fits the same name, so storing it could later open the wrong customer's
    // file.
    EXPECT_EQ(checkStoredName(shown, dir_ / "ZO\xCB.CSV"), StoredName::Ambiguous);
    fs::rename(dir_ / "ZO\xCB.CSV", dir_ / "renamed.csv");
    // Once the file read has been renamed, the name still fits zoë.csv, which is another file:
    // Elsewhere, not Ambiguous.
    EXPECT_EQ(checkStoredName(shown, dir_ / "ZO\xCB.CSV"), StoredName::Elsewhere);
    fs::remove(dir_ / "zoë.csv");
    // With no entry left that fits, the result is still Elsewhere rather than a separate not-found
    // answer.
    EXPECT_EQ(checkStoredName(shown, dir_ / "ZO\xCB.CSV"), StoredName::Elsewhere);
}

TEST_F(FilesTest, FolderPartAndDirectories) {
    fs::create_directories(dir_ / "sub");
    put("sub/POFILE.DAT", "p");
    fs::create_directories(dir_ / "folder.dat");
    // findFile gives back only the final part's real spelling, while filePath joins it to the
    // folder parts.
    EXPECT_EQ(findFile("sub/pofile.dat", dir_), "POFILE.DAT");
    EXPECT_EQ(filePath("sub/pofile.dat", dir_), dir_ / "sub" / "POFILE.DAT");
    EXPECT_FALSE(findFile("FOLDER.DAT", dir_));  // folders are not files
    EXPECT_EQ(findFile((dir_ / "sub" / "pofile.dat").string()), "POFILE.DAT");  // absolute name
}

TEST_F(FilesTest, ExactSpellingWins) {
    put("a.txt", "lower");
    put("A.TXT", "upper");
    // On a case-insensitive file system the second put overwrote the first, leaving one entry, so
    // the test has nothing to check.
    if (names().size() < 2) GTEST_SKIP() << "case-insensitive file system";
    EXPECT_EQ(findFile("A.TXT", dir_), "A.TXT");
    EXPECT_EQ(findFile("a.txt", dir_), "a.txt");
}

TEST_F(FilesTest, NewFileTakesSpellingGiven) {
    // For a file that does not exist, the trailing blanks are trimmed and the given spelling is
    // kept; an existing file keeps its own spelling.
    EXPECT_EQ(filePath("New.CSV  ", dir_), dir_ / "New.CSV");
    put("OUTPUT.CSV", "old");
    EXPECT_EQ(filePath("output.csv", dir_), dir_ / "OUTPUT.CSV");
}

TEST_F(FilesTest, OpenForReading) {
    put("MSORTA.DAT", "line1\r\n");
    std::ifstream in = openForReading("msorta.dat", dir_);
    std::string s;
    std::getline(in, s);
    // getline splits on LF only, so the CR stays at the end of the line.
    EXPECT_EQ(s, "line1\r");
    EXPECT_THROW(openForReading("msortb.dat", dir_), fs::filesystem_error);
}

TEST_F(FilesTest, Delete) {
    put("POLINE.CSV", "x");
    EXPECT_TRUE(deleteFile("poline.csv", dir_));
    EXPECT_FALSE(fileExists("POLINE.CSV", dir_));
    // Deleting a name that no longer exists returns false instead of throwing.
    EXPECT_FALSE(deleteFile("poline.csv", dir_));
}

TEST_F(FilesTest, Rename) {
    put("MAILSORT.MDB", "db");
    renameFile("mailsort.mdb", "Mailsort.bak", dir_);
    EXPECT_EQ(names(), (std::set<std::string>{"Mailsort.bak"}));
    EXPECT_EQ(get("Mailsort.bak"), "db");
    EXPECT_THROW(renameFile("missing", "x", dir_), fs::filesystem_error);
}

TEST_F(FilesTest, RenameReplacesTargetInOtherCase) {
    put("new.mdb", "new");
    put("MAILSORT.MDB", "old");
    renameFile("NEW.MDB", "mailsort.mdb", dir_);
    // The existing target keeps its spelling "MAILSORT.MDB" and gets the new content; the source
    // name is gone.
    EXPECT_EQ(names(), (std::set<std::string>{"MAILSORT.MDB"}));
    EXPECT_EQ(get("MAILSORT.MDB"), "new");
}

TEST_F(FilesTest, RenameChangesOwnCase) {
    put("pofile.dat", "p");
    // Renaming a file to its own name in another case changes its spelling on disk.
    renameFile("POFILE.DAT", "POFILE.DAT", dir_);
    EXPECT_EQ(names(), (std::set<std::string>{"POFILE.DAT"}));
    EXPECT_EQ(get("POFILE.DAT"), "p");
}

TEST_F(FilesTest, Copy) {
    put("POFILE.DAT", "data");
    copyFile("pofile.dat", "Copy.dat", dir_);
    EXPECT_EQ(get("Copy.dat"), "data");
    put("TARGET.DAT", "old");
    copyFile("pofile.dat", "target.dat", dir_);
    // Copying over an existing file keeps that file's spelling and leaves no second entry.
    EXPECT_EQ(names(), (std::set<std::string>{"POFILE.DAT", "Copy.dat", "TARGET.DAT"}));
    EXPECT_EQ(get("TARGET.DAT"), "data");
    EXPECT_THROW(copyFile("missing", "x", dir_), fs::filesystem_error);
}

TEST_F(FilesTest, DefaultFolderIsCurrentDirectory) {
    put("CWD.TXT", "c");
    fs::path old = fs::current_path();
    // This changes the working directory of the whole process; EXPECT failures do not return
    // early, so the restore below always runs.
    fs::current_path(dir_);
    EXPECT_EQ(findFile("cwd.txt"), "CWD.TXT");
    EXPECT_TRUE(fileExists("Cwd.Txt"));
    fs::current_path(old);
}

}  // namespace

namespace {

// Fails the test instead of hanging when an open waits for ever.
struct Watchdog {
    // SIGALRM's default action ends the process after ten seconds; the destructor cancels the
    // alarm.
    Watchdog() { alarm(10); }
    ~Watchdog() { alarm(0); }
};

}  // namespace

TEST(InputFiles, OnlyRegularFilesAreReadAndOthersAreRefusedByName) {
    qv::testkit::TempFolder folder;
    const fs::path& dir = folder.dir();
    // Opening a FIFO for reading blocks until a writer appears, which is why the watchdog is
    // armed.
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    fs::create_directory(dir / "Folder.TXT");
    std::ofstream(dir / "plain.txt") << "a\n";
    fs::create_symlink(dir / "plain.txt", dir / "link.txt");
    // A link to a character device is refused under the link's own path, while a link to a regular
    // file is accepted.
    fs::create_symlink("/dev/null", dir / "device.txt");
    Watchdog dog;
    struct Case {
        fs::path path;
        std::optional<fs::path> refused;  // the path the message names
    };
    const Case cases[] = {
        {dir / "pipe.txt", dir / "pipe.txt"},
        {dir / "PIPE.TXT", dir / "pipe.txt"},
        {dir / "folder.txt", dir / "Folder.TXT"},
        {dir / "device.txt", dir / "device.txt"},
        {dir / "plain.txt", std::nullopt},
        {dir / "link.txt", std::nullopt},
        {dir / "missing.txt", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.refused) {
            try {
                qv::refuseNonRegular(c.path);
                ADD_FAILURE() << c.path << " was not refused";
            } catch (const qv::NotRegularFile& e) {
                EXPECT_EQ(std::string(e.what()), "File " + c.refused->string() + " is not a regular file.");
            }
            // LineReader's constructor applies the same refusal.
            EXPECT_THROW(qv::LineReader r(c.path), qv::NotRegularFile) << c.path;
        } else {
            EXPECT_NO_THROW(qv::refuseNonRegular(c.path)) << c.path;
        }
    }
    // Reading follows the link to the plain file; its line "a\n" comes back without the LF.
    qv::LineReader r(dir / "link.txt");
    std::string line;
    EXPECT_TRUE(r.readLine(line));
    EXPECT_EQ(line, "a");
}
