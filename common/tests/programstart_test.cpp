// The program start: the open's refusals, the next step from the run flags,
// and the hand-over with its close before the start.
#include "common/programstart.h"
#include "common/testing/parmkeys.h"
#include "common/testing/scratch.h"
#include "platform/testing/filelimit.h"
#include "platform/testing/recordinglauncher.h"

#include <gtest/gtest.h>

namespace qv::start {
namespace {

using db::OpenMode;
using qv::testkit::DatabaseHolder;
using qv::testkit::ScratchTest;

// Runs on the scratch fixture, whose dir() and scratch() give the test database's folder and an
// opener for it. It also installs a recording launcher for the life of each test, so the commands
// that handOver and startProgram start can be read back with commands().
class ProgramStart : public ScratchTest {
protected:
    // Stores the four run flags as the given letters, in the order RunAlone, RunCodes, RunReports,
    // RunLabels, before the test opens its database.
    void setFlags(const char* alone, const char* codes, const char* reports, const char* labels) {
        testkit::setParmKeys({{parm::key::RunAlone, alone},
                              {parm::key::RunCodes, codes},
                              {parm::key::RunReports, reports},
                              {parm::key::RunLabels, labels}});
    }
    // Reads a stored key back through testkit; it is used after the test's own handle is closed.
    std::string stored(const char* key) { return testkit::parmKeyText(key); }
    // clear() empties the record between cases, and setFailing makes each start fail with the
    // given message.
    platform::InstalledRecordingLauncher launcher_;
};

// Only a shared open beside a shared holder succeeds. Any open beside a sole-use holder gets 3356,
// and a sole-use open beside a shared holder gets 3045. Both refusals count as held elsewhere and
// give the same wait-and-retry text.
TEST_F(ProgramStart, OpenTellsAnotherProgramsHoldFromOtherErrors) {
    const std::string held = "Another option is currently running, wait until it has finished then try again.";
    struct Case {
        OpenMode other, mine;
        bool opens;
        int error;
    } cases[] = {
        {OpenMode::Exclusive, OpenMode::Exclusive, false, 3356},
        {OpenMode::Exclusive, OpenMode::Shared, false, 3356},
        {OpenMode::Shared, OpenMode::Exclusive, false, 3045},
        {OpenMode::Shared, OpenMode::Shared, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "other " << int(c.other) << " mine " << int(c.mine));
        // The holder lives for one iteration, so in each case only it holds the file.
        DatabaseHolder other(c.other);
        ASSERT_TRUE(other.holding());
        Opened o = openDatabase(c.mine);
        EXPECT_EQ(bool(o), c.opens);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.heldElsewhere(), !c.opens);
        if (!c.opens) {
            EXPECT_EQ(o.refusal(), held);
        }
        // closeQuietly is called on refused and granted opens alike; either way the handle is null
        // afterwards.
        closeQuietly(o.db);
        EXPECT_EQ(o.db, nullptr);
    }
    // Nobody holds it any more: the sole use is granted.
    Opened o = openDatabase(OpenMode::Exclusive);
    EXPECT_TRUE(o);
    EXPECT_EQ(o.db->mode(), OpenMode::Exclusive);
}

// testSoleUse reports the error a sole-use open would get, 0 when the file is free. It never hands
// back a handle: db is null in all three cases.
TEST_F(ProgramStart, TheSoleUseTestLeavesTheFileFree) {
    const struct {
        std::optional<OpenMode> other;
        int error;
    } cases[] = {{std::nullopt, 0}, {OpenMode::Shared, 3045}, {OpenMode::Exclusive, 3356}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::optional<DatabaseHolder> other;
        // Only the cases with a mode hold the file; the first case has no other holder and expects
        // 0.
        if (c.other) other.emplace(*c.other);
        const Opened o = testSoleUse();
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.db, nullptr);
    }
    // Nothing is kept open by the test itself.
    EXPECT_TRUE(openDatabase(OpenMode::Exclusive));
}

// With the file removed the open fails with 3024, which is not a hold. The refusal is the
// unexpected-error text with the error's number and its non-empty description appended.
TEST_F(ProgramStart, AMissingDatabaseIsAnUnexpectedError) {
    std::filesystem::remove(dir() / "mailsort.mdb");
    Opened o = openDatabase(OpenMode::Exclusive);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.error, 3024);
    EXPECT_FALSE(o.heldElsewhere());
    EXPECT_EQ(o.refusal(),
              "An unexpected error has occurred.  Please make a note of the following error details and contact "
              "Brackwith Mailing Services.  Error number: 3024  Description: " +
                  o.description);
    EXPECT_FALSE(o.description.empty());
}

// A program with its own words for an unexpected error keeps them; the
// held-elsewhere text and a file's own refusal are the same in every program.
TEST(RefusalText, OnlyTheUnexpectedErrorTakesTheProgramsWording) {
    // Whichever wording is passed, 3356 and 3045 give the held text, and 3052, 3051, 3050, 3026
    // and 3043 give the description alone. Only 3049 and 3024 fall through to the unexpected-error
    // text, where the wording differs between the two calls.
    const std::string held = "Another option is currently running, wait until it has finished then try again.";
    const struct {
        int error;
        std::string suite, duplicateChecker;
    } cases[] = {
        {3356, held, held},
        {3045, held, held},
        {3052, "Cannot write.", "Cannot write."},
        {3051, "Cannot write.", "Cannot write."},
        {3050, "Cannot write.", "Cannot write."},
        {3026, "Cannot write.", "Cannot write."},  // a full disk at the open
        {3043, "Cannot write.", "Cannot write."},  // a disk that cannot be read or written there
        {3049,
         "An unexpected error has occurred.  Please make a note of the following error details and contact "
         "Brackwith Mailing Services.  Error number: 3049  Description: Cannot write.",
         "An unexpected error occured.  Please report the following details to Brackwith Mailing Services:  "
         "Error number: 3049  Description: Cannot write."},
        {3024,
         "An unexpected error has occurred.  Please make a note of the following error details and contact "
         "Brackwith Mailing Services.  Error number: 3024  Description: Cannot write.",
         "An unexpected error occured.  Please report the following details to Brackwith Mailing Services:  "
         "Error number: 3024  Description: Cannot write."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(refusalText(c.error, "Cannot write."), c.suite);
        // The third argument replaces only the unexpected-error wording; every other case matches
        // the default call.
        EXPECT_EQ(refusalText(c.error, "Cannot write.", texts::duplicateCheckerUnexpectedError), c.duplicateChecker);
    }
}

// command maps each of the nine programs to the executable name by which one program starts
// another.
TEST(ProgramNames, TheCommandsOneProgramStartsAnotherBy) {
    const std::pair<Program, const char*> cases[] = {
        {Program::Console, "quorvel.exe"},  {Program::RefImport, "lurrow.exe"}, {Program::Designer, "dovanet.exe"},
        {Program::Coding, "kavrin.exe"},     {Program::Params, "pelgrin.exe"},   {Program::Sortation, "zolbern.exe"},
        {Program::Labels, "mistrel.exe"},    {Program::Duplicates, "fennick.exe"},
        {Program::MergeExport, "shoravel.exe"},
    };
    for (const auto& [p, cmd] : cases) EXPECT_STREQ(command(p), cmd);
    // programOf links a step to its program; Parameters belongs to Params.
    EXPECT_STREQ(command(programOf(Step::Parameters)), "pelgrin.exe");
}

// nextProgram walks the steps after the current one in the order Codes, Reports, Labels, mapping
// them to Coding, Sortation and Labels. It returns the program of the first step whose flag is
// set. The current step's own flag and RunAlone are not consulted, and nothing follows Labels.
TEST(NextProgram, FirstFlaggedStepAfterTheCurrentOne) {
    struct Case {
        RunFlags flags;
        Step current;
        std::optional<Program> next;
    } cases[] = {
        {{true, true, true, true}, Step::Parameters, Program::Coding},
        {{true, false, true, true}, Step::Parameters, Program::Sortation},
        {{true, false, false, true}, Step::Parameters, Program::Labels},
        {{true, false, false, false}, Step::Parameters, std::nullopt},
        {{true, true, true, true}, Step::Codes, Program::Sortation},  // its own flag is not looked at
        {{true, true, false, true}, Step::Codes, Program::Labels},
        {{true, true, false, false}, Step::Codes, std::nullopt},
        {{true, true, true, true}, Step::Reports, Program::Labels},
        {{true, true, true, false}, Step::Reports, std::nullopt},
        {{true, true, true, true}, Step::Labels, std::nullopt},  // the last link
        {{false, true, true, true}, Step::Parameters, Program::Coding},  // RunAlone is the caller's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "step " << int(c.current) << " flags " << c.flags.codes << c.flags.reports
                                        << c.flags.labels);
        EXPECT_EQ(nextProgram(c.flags, c.current), c.next);
    }
}

// Only an upper-case Y reads as true.
TEST_F(ProgramStart, RunFlagsReadAndWrittenAsLetters) {
    setFlags("Y", "N", "Y", "n");  // a lower-case letter is not "Y"
    auto db = scratch().open();
    parm::ParmRecord p(*db);
    // The RunFlags fields run alone, codes, reports, labels, matching the order setFlags uses.
    EXPECT_EQ(readRunFlags(p), (RunFlags{true, false, true, false}));
    writeRunFlags(p, RunFlags{false, true, false, true});
    // Each check of stored text follows a moveFirst, so it reads the record as written.
    p.recordset().moveFirst();
    EXPECT_EQ(p.text(parm::key::RunAlone), "N");
    EXPECT_EQ(p.text(parm::key::RunCodes), "Y");
    EXPECT_EQ(p.text(parm::key::RunReports), "N");
    EXPECT_EQ(p.text(parm::key::RunLabels), "Y");
    p.edit();  // an edit left open is given up, not stored
    p.set(parm::key::RunCodes, "N");
    // writeFlag stores one flag. The RunCodes change made under the open edit is dropped, so
    // RunCodes still reads Y.
    writeFlag(p, parm::key::RunReports, true);
    p.recordset().moveFirst();
    EXPECT_EQ(p.text(parm::key::RunCodes), "Y");
    EXPECT_EQ(p.text(parm::key::RunReports), "Y");
    // writeFlags stores several flags at once and leaves the flags it is not given as they were,
    // so codes and labels keep their Y.
    writeFlags(p, {{parm::key::RunAlone, true}, {parm::key::RunReports, false}});
    p.recordset().moveFirst();
    EXPECT_EQ(readRunFlags(p), (RunFlags{true, true, false, true}));
}

// In a run (RunAlone Y), handOver starts the next flagged program and leaves RunAlone Y for it.
// When nothing is left to run, or when the step was stopped, it starts nothing, ends the sequence
// and stores RunAlone as N. Outside a run it reports NotInRun, starts nothing and leaves the
// database open.
TEST_F(ProgramStart, HandOverStartsTheNextStepOrEndsTheSequence) {
    struct Case {
        const char *alone, *codes, *reports, *labels;
        Step current;
        bool stopped;
        HandedOver result;
        QStringList started;
        const char* aloneAfter;
    } cases[] = {
        {"Y", "Y", "Y", "Y", Step::Parameters, false, HandedOver::Started, {"kavrin.exe"}, "Y"},
        {"Y", "N", "N", "Y", Step::Parameters, false, HandedOver::Started, {"mistrel.exe"}, "Y"},
        {"Y", "N", "N", "N", Step::Parameters, false, HandedOver::SequenceEnded, {}, "N"},
        {"Y", "Y", "Y", "Y", Step::Codes, false, HandedOver::Started, {"zolbern.exe"}, "Y"},
        {"Y", "Y", "N", "Y", Step::Codes, false, HandedOver::Started, {"mistrel.exe"}, "Y"},
        {"Y", "Y", "Y", "Y", Step::Codes, true, HandedOver::SequenceEnded, {}, "N"},
        {"N", "Y", "Y", "Y", Step::Codes, false, HandedOver::NotInRun, {}, "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.alone << c.codes << c.reports << c.labels << " step " << int(c.current)
                                        << (c.stopped ? " stopped" : ""));
        setFlags(c.alone, c.codes, c.reports, c.labels);
        // The launcher is cleared per case, so commands() shows only this case's start.
        launcher_->clear();
        Opened o = openDatabase(OpenMode::Exclusive);
        ASSERT_TRUE(o);
        auto parm = std::make_unique<parm::ParmRecord>(*o.db);
        EXPECT_EQ(handOver(o.db, parm, c.current, c.stopped), c.result);
        EXPECT_EQ(launcher_->commands(), c.started);
        // In a run the database is closed before anything starts; outside one it stays open.
        EXPECT_EQ(o.db == nullptr, c.result != HandedOver::NotInRun);
        // The record is dropped before the handle is closed, and RunAlone is read back from the
        // file only after both are gone.
        parm.reset();
        closeQuietly(o.db);
        EXPECT_EQ(stored(parm::key::RunAlone), c.aloneAfter);
    }
}

// A run's end that cannot be stored is raised, never passed over: RunAlone
// left "Y" would run the rest of the job when a step is next started alone.
TEST_F(ProgramStart, AnEndOfTheSequenceThatCannotBeStoredIsRaised) {
    // Codes is the current step and neither later flag is set, so the hand-over must end the
    // sequence by writing RunAlone N.
    setFlags("Y", "Y", "N", "N");
    Opened o = openDatabase(OpenMode::Exclusive);
    ASSERT_TRUE(o);
    auto parm = std::make_unique<parm::ParmRecord>(*o.db);
    {
        // A 1024-byte file limit makes that write fail; the limit lifts at the end of the block.
        testkit::FileSizeLimit full(1024);
        EXPECT_THROW(handOver(o.db, parm, Step::Codes, false), db::DbError);
    }
    // The failed end started nothing.
    EXPECT_TRUE(launcher_->commands().isEmpty());
    parm.reset();
    closeQuietly(o.db);
}

TEST_F(ProgramStart, AFailedStartGoesToTheCallersPolicyAfterTheClose) {
    // Reports is the first flag set after Codes, so the Sortation program is the one started, and
    // the launcher makes it fail.
    setFlags("Y", "N", "Y", "Y");
    launcher_->setFailing(true, "no such program");
    Opened o = openDatabase(OpenMode::Exclusive);
    ASSERT_TRUE(o);
    auto parm = std::make_unique<parm::ParmRecord>(*o.db);
    std::vector<std::string> failures;
    bool freeAtFailure = false;
    // The policy receives the command and the launcher's error. Opening for sole use inside it
    // succeeds only because the handle was closed before the start.
    const auto result = handOver(o.db, parm, Step::Codes, false,
                                 [&](const std::string& cmd, const std::string& error) {
                                     failures.push_back(cmd + ": " + error);
                                     freeAtFailure = bool(openDatabase(OpenMode::Exclusive));
                                 });
    EXPECT_EQ(result, HandedOver::StartFailed);
    EXPECT_EQ(failures, std::vector<std::string>{"zolbern.exe: no such program"});
    EXPECT_TRUE(freeAtFailure);
    // The flags are left for the started program that never came.
    EXPECT_EQ(stored(parm::key::RunAlone), "Y");

    // Without a policy the failure is not looked at.
    EXPECT_FALSE(startProgram(Program::Labels));
    EXPECT_EQ(launcher_->commands(), (QStringList{"zolbern.exe", "mistrel.exe"}));
}

}  // namespace
}  // namespace qv::start
