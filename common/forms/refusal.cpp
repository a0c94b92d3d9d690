/*
 * Turns a refused database into a message box with OK as its only button: start::refusalText gives
 * the text and the error's kind gives the icon.
 */
#include "common/forms/refusal.h"

#include "platform/strings.h"

namespace qv::forms {

platform::Icon refusalIcon(int error) {
    // Checked before the file refusal, so an error matching both tests gets the exclamation mark.
    if (db::isHeldElsewhere(error)) return platform::Icon::Exclamation;
    if (db::isFileRefusal(error)) return platform::Icon::Critical;
    return platform::Icon::None;
}

void showRefusal(int error, const std::string& description) {
    platform::messages().msgBox(platform::qs(start::refusalText(error, description)), platform::Buttons::OkOnly,
                                refusalIcon(error));
}

void showRefusal(const start::Opened& opened) { showRefusal(opened.error, opened.description); }

}  // namespace qv::forms
