// The run sequence of the main window: which ticked job steps may run
// together, the run flags they give and the program that starts the run.
#pragma once

#include "common/programstart.h"

#include <optional>
#include <string>

namespace qv::console {

// The four job steps in their fixed order, top to bottom.
struct StepTicks {
    bool parameters = false;
    bool codes = false;
    bool reports = false;
    bool labels = false;
};

struct RunPlan {
    int ticked = 0;
    // A gap in the ticked steps. A single step is never refused for it.
    bool broken = false;
    // The first ticked step and its program, "" when nothing is ticked.
    std::optional<start::Step> firstStep;
    std::string firstProgram;
    bool runCodes = false;
    bool runReports = false;
    bool runLabels = false;
};

RunPlan planRun(const StepTicks& ticks);

// Why the run flags were not written: the database's error number (0 for
// any other failure) and description.
struct RunRefusal {
    int error = 0;
    std::string description;
};

// The start of a run sequence: the run flags written to parmcode in the
// current folder (RunAlone "Y" and the ticked steps), the database closed so
// the step reads them, then the first step's program started. A plan
// without a step writes and starts nothing (NothingToRun); so do a refused
// open and a failed write, whose refusal `why` receives when given.
enum class RunStart { Started, StartFailed, HeldElsewhere, NotWritten, NothingToRun };
RunStart startRun(const RunPlan& plan, RunRefusal* why = nullptr);

}  // namespace qv::console
