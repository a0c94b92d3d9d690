// The start of a run sequence without the window: flags, refusal, start.
#include "common/testing/scratch.h"
#include "console/runplan.h"
#include "platform/testing/readonly.h"
#include "platform/testing/recordinglauncher.h"

#include <gtest/gtest.h>

namespace qv::console {
namespace {

// Each test gets a scratch database from ScratchTest and an installed launcher. The launcher
// records the commands startRun asks it to start, and commands() returns them for checking.
class RunStartTest : public testkit::ScratchTest {
protected:
    // Reads the four run parameters back from the scratch database and joins their texts in a
    // fixed order. One string comparison then checks all four flags at once.
    std::string flags() {
        auto db = scratch().open();
        parm::ParmRecord p(*db);
        std::string out;
        for (const char* k : {parm::key::RunAlone, parm::key::RunCodes, parm::key::RunReports, parm::key::RunLabels})
            out += p.text(k);
        return out;
    }
    platform::InstalledRecordingLauncher launcher_;
};

TEST_F(RunStartTest, WritesTheFlagsThenStartsTheFirstStep) {
    // The window is not involved here: the plan comes from four ticks, and the test checks both
    // what is written and the one command that is started.
    const RunPlan plan = planRun({false, true, true, false});
    EXPECT_EQ(startRun(plan), RunStart::Started);
    EXPECT_EQ(flags(), "YYYN");
    EXPECT_EQ(launcher_->commands(), QStringList{"kavrin.exe"});
}

// The inner block releases the exclusive hold before flags() opens the database again, so the last
// checks can read it.
TEST_F(RunStartTest, AStepProgramHoldingTheDatabaseRefusesTheRun) {
    const std::string before = flags();
    {
        testkit::DatabaseHolder step(db::OpenMode::Exclusive);
        // Stops the test if the hold was not taken, since the refusal below would then prove
        // nothing.
        ASSERT_TRUE(step.holding());
        RunRefusal why;
        EXPECT_EQ(startRun(planRun({true, true, false, false}), &why), RunStart::HeldElsewhere);
        EXPECT_TRUE(db::isHeldElsewhere(why.error)) << why.error;
    }
    EXPECT_EQ(flags(), before);
    EXPECT_TRUE(launcher_->commands().isEmpty());
}

// The window shows the refusal it is given: the database's number and words.
TEST_F(RunStartTest, ADatabaseThatCannotTakeTheFlagsSaysWhy) {
    // Taken before the file is made read-only, so the comparison shows that a refused run writes
    // none of the four flags.
    const std::string before = flags();
    RunRefusal why;
    {
        // ReadOnly makes mailsort.mdb read-only only for this block. The refusal is kept in why
        // and checked after the file is writable again.
        const testkit::ReadOnly readOnly(dir() / "mailsort.mdb");
        EXPECT_EQ(startRun(planRun({false, false, true, true}), &why), RunStart::NotWritten);
    }
    EXPECT_EQ(why.error, 3052);
    EXPECT_EQ(why.description, "The database mailsort.mdb is read-only.");
    EXPECT_EQ(flags(), before);
    EXPECT_TRUE(launcher_->commands().isEmpty());
}

// Nothing ticked: nothing to say either (the window has given its hint), so
// no refusal with empty words comes back.
TEST_F(RunStartTest, APlanWithoutAStepWritesAndStartsNothing) {
    const std::string before = flags();
    // Filled with sentinel values beforehand, so the checks below show that NothingToRun leaves
    // the refusal untouched.
    RunRefusal why{7, "unchanged"};
    EXPECT_EQ(startRun(planRun({}), &why), RunStart::NothingToRun);
    EXPECT_EQ(why.error, 7);
    EXPECT_EQ(why.description, "unchanged");
    EXPECT_EQ(flags(), before);
    EXPECT_TRUE(launcher_->commands().isEmpty());
}

TEST_F(RunStartTest, AFailedStartLeavesTheFlagsWritten) {
    // The flags are written before the launch is tried and stay written when it fails, and the
    // failed command is still recorded.
    launcher_->setFailing(true);
    EXPECT_EQ(startRun(planRun({false, false, false, true})), RunStart::StartFailed);
    EXPECT_EQ(flags(), "YNNY");
    EXPECT_EQ(launcher_->commands(), QStringList{"mistrel.exe"});
}

}  // namespace
}  // namespace qv::console
