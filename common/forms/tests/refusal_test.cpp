/*
 * Checks that showRefusal shows one OK-only message with the expected text and icon for two
 * held-elsewhere errors, two file refusals and one unexpected error. Each case runs both through a
 * start::Opened and through the error and description passed directly.
 */
#include "common/forms/refusal.h"
#include "platform/testing/qtprint.h"
#include "platform/testing/test_services.h"

#include <gtest/gtest.h>

using namespace qv;
using platform::Answer;
using platform::Buttons;
using platform::Icon;
using platform::testing::scriptedMessages;

TEST(RefusedStart, TheMessageAndItsIconFollowTheRefusal) {
    const QString held = QStringLiteral("Another option is currently running, wait until it has finished then try again.");
    // The unexpected-error text holds both the number and the description, so case 3024 shows
    // exactly what reached refusalText.
    const struct {
        int error;
        QString text;
        Icon icon;
    } cases[] = {
        {3356, held, Icon::Exclamation},
        {3045, held, Icon::Exclamation},
        {3052, QStringLiteral("Could not find file."), Icon::Critical},
        {3051, QStringLiteral("Could not find file."), Icon::Critical},
        {3024,
         QStringLiteral("An unexpected error has occurred.  Please make a note of the following error details and "
                        "contact Brackwith Mailing Services.  Error number: 3024  Description: Could not find file."),
         Icon::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The open's refusal, and the same error met later.
        for (bool atTheOpen : {true, false}) {
            // Cleared on each pass so that the size check counts only this call's message.
            scriptedMessages().clear();
            scriptedMessages().answer(Answer::Ok, c.text);
            if (atTheOpen) {
                start::Opened o;
                o.error = c.error;
                o.description = "Could not find file.";
                forms::showRefusal(o);
            } else {
                forms::showRefusal(c.error, "Could not find file.");
            }
            // ASSERT ends this pass before messages()[0] is read when no message, or more than
            // one, was shown.
            ASSERT_EQ(scriptedMessages().messages().size(), 1u);
            EXPECT_EQ(scriptedMessages().messages()[0].text, c.text);
            EXPECT_EQ(scriptedMessages().messages()[0].buttons, Buttons::OkOnly);
            EXPECT_EQ(scriptedMessages().messages()[0].icon, c.icon);
        }
    }
}
