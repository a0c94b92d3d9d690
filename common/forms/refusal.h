// The message a form shows when the database is refused: at a first form's
// open (the program then ends, the form's part) or later, where the form
// goes on as it sees fit.
#pragma once

#include "common/programstart.h"
#include "platform/messages.h"

#include <string>

namespace qv::forms {

// The icon of start::refusalText's message: the exclamation mark for the
// held-elsewhere text, the stop sign for the file's own refusal (read-only,
// no lock file), none for the unexpected error.
platform::Icon refusalIcon(int error);

// Shows start::refusalText(error, description) with refusalIcon(error).
void showRefusal(int error, const std::string& description);
void showRefusal(const start::Opened& opened);

}  // namespace qv::forms
