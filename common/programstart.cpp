/*
 * Opens and closes the suite's database without letting a DbError escape, and turns refusal
 * numbers into the shared messages. It also reads and writes the Y/N run flags of the parameter
 * record. At a step's end, handOver picks the next flagged step after the current one and closes
 * the database before launching that step's program. When no step is left or the run was stopped,
 * it instead writes RunAlone "N", saves and closes. On both paths the parameter record is released
 * before the database closes.
 */
#include "common/programstart.h"

#include "common/suitetexts.h"
#include "platform/launcher.h"

#include <QString>

namespace qv::start {

const ProgramInfo& info(Program p) {
    for (const ProgramInfo& i : Programs)
        if (i.program == p) return i;
    return Programs[0];  // every enumerator is in the table
}

// Held-elsewhere numbers are tested first, so a number that both tests accept gets the
// held-elsewhere text.
std::string refusalText(int error, const std::string& description, UnexpectedWording unexpected) {
    if (db::isHeldElsewhere(error)) return texts::HeldElsewhere;
    if (db::isFileRefusal(error)) return description;
    return unexpected(error, description);
}

std::string Opened::refusal() const { return refusalText(error, description); }

// A DbError is caught here: o.db stays null and the number and description are kept, so callers
// test the Opened instead of catching.
Opened openDatabase(db::OpenMode mode, const std::string& name) {
    Opened o;
    try {
        o.db = db::Database::open(name, mode);
    } catch (const db::DbError& e) {
        o.error = e.number();
        o.description = e.description();
    }
    return o;
}

Opened testSoleUse(const std::string& name) {
    Opened o = openDatabase(db::OpenMode::Exclusive, name);
    closeQuietly(o.db);
    return o;
}

// Any std::exception from close() is dropped, and the pointer is reset either way, so a second
// call finds null and returns at once.
void closeQuietly(std::unique_ptr<db::Database>& db) {
    if (!db) return;
    try {
        db->close();
    } catch (const std::exception&) {
    }
    db.reset();
}

Program programOf(Step s) {
    switch (s) {
    case Step::Parameters: return Program::Params;
    case Step::Codes: return Program::Coding;
    case Step::Reports: return Program::Sortation;
    case Step::Labels: return Program::Labels;
    }
    return Program::Params;
}

RunFlags readRunFlags(const parm::ParmRecord& parm) {
    using namespace parm::key;
    return RunFlags{parm.yes(RunAlone), parm.yes(RunCodes), parm.yes(RunReports), parm.yes(RunLabels)};
}

namespace {
const char* letter(bool on) { return on ? "Y" : "N"; }

// A pending edit is cancelled before a new one begins, so values left by an earlier unfinished
// edit are not stored with these flags.
void editFresh(parm::ParmRecord& parm) {
    if (parm.editing()) parm.recordset().cancelUpdate();
    parm.edit();
}
}  // namespace

void writeRunFlags(parm::ParmRecord& parm, const RunFlags& f) {
    using namespace parm::key;
    editFresh(parm);
    parm.set(RunAlone, letter(f.alone));
    parm.set(RunCodes, letter(f.codes));
    parm.set(RunReports, letter(f.reports));
    parm.set(RunLabels, letter(f.labels));
    parm.update();
}

void writeFlag(parm::ParmRecord& parm, const char* key, bool on) { writeFlags(parm, {{key, on}}); }

void writeFlags(parm::ParmRecord& parm, std::initializer_list<std::pair<const char*, bool>> flags) {
    editFresh(parm);
    for (const auto& [key, on] : flags) parm.set(key, letter(on));
    parm.update();
}

std::optional<Program> nextProgram(const RunFlags& f, Step current) {
    // Steps are tried in their fixed order; Parameters has no flag here and is never returned.
    // Example: current Codes, reports off, labels on gives Program::Labels.
    const std::pair<Step, bool> later[] = {{Step::Codes, f.codes}, {Step::Reports, f.reports}, {Step::Labels, f.labels}};
    for (const auto& [step, flagged] : later)
        if (step > current && flagged) return programOf(step);
    return std::nullopt;
}

namespace {
bool startCommand(const QString& cmd, const StartFailed& onFailure) {
    // Every open database is committed before the launch, so the started program finds the changes
    // made so far.
    db::Database::commitAll();
    QString error;
    if (platform::launcher().start(cmd, &error)) return true;
    if (onFailure) onFailure(cmd.toStdString(), error.toStdString());
    return false;
}
}  // namespace

bool startProgram(Program p, const StartFailed& onFailure) {
    return startCommand(QString::fromLatin1(command(p)), onFailure);
}

bool startProgram(Program p, char argument, const StartFailed& onFailure) {
    return startCommand(QString::fromLatin1(command(p)) + u' ' + QChar::fromLatin1(argument), onFailure);
}

bool closeAndStart(std::unique_ptr<db::Database>& db, Program p, const StartFailed& onFailure) {
    // The next program must find every change: a close whose commit fails
    // starts nothing.
    if (db) {
        std::string failure;
        try {
            db->close();
        } catch (const db::DbError& e) {
            failure = "the changes could not be saved first: " + e.description();
        }
        // The handle is let go even when the close failed, so the caller holds null on either
        // outcome.
        db.reset();
        if (!failure.empty()) {
            if (onFailure) onFailure(command(p), failure);
            return false;
        }
    }
    return startProgram(p, onFailure);
}

HandedOver handOver(std::unique_ptr<db::Database>& db, std::unique_ptr<parm::ParmRecord>& parm, Step current,
                    bool stopped, const StartFailed& onFailure) {
    RunFlags flags;
    // With no parameter record, or a row that cannot be read, all flags stay false and the step
    // counts as outside a run.
    if (parm) {
        try {
            flags = readRunFlags(*parm);
        } catch (const db::DbError&) {
            // An unreadable row hands nothing on.
        }
    }
    if (!flags.alone) return HandedOver::NotInRun;
    const std::optional<Program> next = stopped ? std::nullopt : nextProgram(flags, current);
    if (!next) {
        // The end of the run is stored or the failure raised: a RunAlone left
        // "Y" would let a step started alone later run the rest of the job.
        if (parm) writeFlag(*parm, parm::key::RunAlone, false);
        parm.reset();
        // save() may throw a DbError; the database then stays open for the caller.
        if (db) db->save();
        closeQuietly(db);
        return HandedOver::SequenceEnded;
    }
    parm.reset();
    return closeAndStart(db, *next, onFailure) ? HandedOver::Started : HandedOver::StartFailed;
}

}  // namespace qv::start
