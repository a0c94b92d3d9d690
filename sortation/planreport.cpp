/*
 * Builds the Mailsort Planning Report and its one POPLAN.CSV record from the parmcode keys and the
 * Statistics counted by the line report. readPlanJob reads the keys, lookUpTariff finds the
 * Mailsort and standard prices for them, and planningLines turns job, statistics and tariff into
 * text lines that planrep prints before ending the document. planfile writes planningRecord's
 * fields instead. Both paths format their figures through buildTexts, so the printed report and
 * the file show the same texts. A key or tariff table that cannot be read is caught and leaves its
 * figures empty or 0 rather than stopping the report.
 */
#include "sortation/planreport.h"

#include "common/parm/parmrecord.h"
#include "common/tariff/tariff.h"
#include "common/text/chars.h"
#include "common/text/csv.h"
#include "common/text/dates.h"
#include "common/text/numtext.h"
#include "platform/files.h"
#include "platform/printer.h"

#include <system_error>

namespace qv::sortation {

namespace {

namespace key = parm::key;

std::string num(double d) { return numberText(d); }

// Captions are padded so that every figure on a line ends at column 55: 49+6, 48+7, 46+9, 45+10
// and 40+15 all add up to 55.
std::string caption(const char* text, std::size_t n) { return padRight(text, n); }

std::string money(double d) { return formatNumber(d, ".00"); }

// A percentage of a whole; with nothing to divide by it is 0.
double percentOf(double part, double whole) { return whole != 0 ? part / whole * 100 : 0; }

// The texts of the parameter and statistics tables, built once for the
// report and the planning file alike.
struct Texts {
    std::string service;      // as printed, in its 6 characters
    std::string selection, bundleMax, weight, jobRef;
    std::string description;
    std::string procrecs, pcmatch, townmatch, nomatch, suitable;
    std::string fullPct, outPct, levelPct, nonePct;
    double levelCount = 0, noneCount = 0;
    std::string dirMatch, resMatch, totMatch;
};

// Postcode percentages are taken of all processed addresses. For example, procrecs 200, fullpc 150
// and outonly 30 give 75.0, 15.0, a level of 90.0 and none 10.0, with levelCount 180 and noneCount
// 20.
Texts buildTexts(const PlanJob& job, const Statistics& st) {
    Texts t;
    if (job.service) {
        // A 120 service is left-aligned with its suffix, e.g. "M1" becomes "M1 120", exactly six
        // characters; any other service is right-aligned.
        if (job.mailsort120.value_or(false)) t.service = padRight(*job.service + " 120", 6);
        else t.service = padLeft(*job.service, 6);
    }
    if (job.selection) t.selection = padLeft(*job.selection, 6);
    if (job.bundleMax) t.bundleMax = padLeft(*job.bundleMax, 6);
    if (job.weightText) t.weight = padLeft(*job.weightText, 6);
    if (job.jobRef) t.jobRef = padLeft(*job.jobRef, 15);
    t.description = job.format ? formatName(*job.format) : std::string();

    const double suitable = st.procrecs - st.nomatch;
    t.procrecs = rightIn(num(st.procrecs), 6);
    t.pcmatch = rightIn(num(st.pcmatch), 6);
    t.townmatch = rightIn(num(st.townmatch), 6);
    t.nomatch = rightIn(num(st.nomatch), 6);
    t.suitable = rightIn(num(suitable), 6);

    const double full = percentOf(st.fullpc, st.procrecs);
    const double outward = percentOf(st.outonly, st.procrecs);
    const double level = full + outward;
    // With no address processed there is no address without a postcode either.
    const double none = st.procrecs != 0 ? 100 - level : 0;
    t.fullPct = rightIn(formatNumber(full, "0.0"), 6);
    t.outPct = rightIn(formatNumber(outward, "0.0"), 6);
    t.levelPct = rightIn(formatNumber(level, "0.0"), 6);
    t.nonePct = rightIn(formatNumber(none, "0.0"), 6);
    t.levelCount = st.fullpc + st.outonly;
    t.noneCount = st.procrecs - t.levelCount;

    // Match percentages are of the suitable items (processed minus not matched), not of all
    // processed ones; with no suitable item percentOf gives 0.
    t.dirMatch = rightIn(formatNumber(percentOf(st.diritems, suitable), ".0"), 6);
    t.resMatch = rightIn(formatNumber(percentOf(st.resitems, suitable), ".0"), 6);
    t.totMatch = rightIn(formatNumber(percentOf(st.diritems + st.resitems, suitable), ".0"), 6);
    return t;
}

// The spacing between the 6-wide fields lines up each figure under the column heading printed just
// before these rows.
std::string sortationRow(const char* name, double sels, double items, const std::string& match, double bags,
                         double bundles) {
    return caption(name, 24) + rightIn(num(sels), 6) + std::string(5, ' ') + rightIn(num(items), 6) +
           std::string(7, ' ') + match + std::string(3, ' ') + rightIn(num(bags), 6) + std::string(6, ' ') +
           rightIn(num(bundles), 6);
}

// For example, 1500 items at 12.5 per cent gives six blanks, "  1500 items @  12.50%".
std::string itemsAt(double items, double percent) {
    return std::string(6, ' ') + rightIn(num(items), 6) + " items @ " + rightIn(formatNumber(percent, ".00"), 6) +
           "%";
}

// Why the costs cannot be worked out, or "" when they can.
std::string missingTariff(const PlanJob& job, const Tariff& tf) {
    // The checks run Mailsort tariff first, then standard tariff, and the first failing one
    // decides the message; emptyField is shared by both lookups.
    const std::string service = trim(tf.serviceKey);
    if (!tf.priceRow) return "The Mailsort tariff for " + service + " is missing: no costs are worked out.";
    if (!tf.priced && !tf.emptyField.empty())
        return "The Mailsort tariff for " + service + " holds no value in " + tf.emptyField +
               ": no costs are worked out.";
    if (!tf.priced)
        return "The Mailsort tariff for " + service + " cannot price format " + job.format.value_or("") +
               " at " + (job.weight ? num(*job.weight) : std::string("?")) + "g: no costs are worked out.";
    if (!tf.standardRow) return "The standard tariff is missing: no costs are worked out.";
    if (!tf.standardStep && !tf.emptyField.empty())
        return "The standard tariff holds no value in " + tf.emptyField + ": no costs are worked out.";
    if (!tf.standardStep)
        return "The standard tariff has no price for an item of " +
               (job.weight ? num(*job.weight) : std::string("?")) + "g: no costs are worked out.";
    return {};
}

// Prices are in pence, costs in pounds. For example, p 32.4 gives c 0.324, and 1000 suitable items
// give S 324.00; 600 direct items at d 5 give D 0.324*600*5/100 = 9.72.
void costLines(std::vector<PlanLine>& out, const PlanJob& job, const Statistics& st, const Tariff& tf) {
    auto line = [&](std::string text) { out.push_back({std::move(text), false}); };
    const double suitable = st.procrecs - st.nomatch;
    line(caption("Total Mailsort Items", 49) + rightIn(num(suitable), 6));
    // When the tariff is incomplete, only the items total and the reason are printed; no cost line
    // follows.
    if (const std::string why = missingTariff(job, tf); !why.empty()) {
        line(why);
        return;
    }
    // The pence price is rounded to one place before it becomes a pound price rounded to three,
    // and every cost below is built from that rounded c.
    const double p = roundNumber(tf.p, 1);
    const double c = roundNumber(p / 100, 3);
    line(caption("Straight Line Item Cost", 49) + rightIn(formatNumber(c, ".000"), 6));
    const double S = roundNumber(c * suitable, 2);
    line(caption("Straight Line Total Cost", 45) + rightIn(money(S), 10));
    line(" ");

    // Each discount is its percentage of the straight-line cost of just those items.
    const double D = roundNumber(c * st.diritems * tf.d / 100, 2);
    line(caption("Direct Selection Discount", 48) + rightIn(money(D), 7));
    line(itemsAt(st.diritems, tf.d));
    const double R = roundNumber(c * st.resitems * tf.r / 100, 2);
    line(caption("Residue Selection Discount", 48) + rightIn(money(R), 7));
    line(itemsAt(st.resitems, tf.r));

    double T = 0;
    // The 120 discount is taken on residue items only, matching the tier chosen by residue items
    // in lookUpTariff.
    if (job.mailsort120.value_or(false)) {
        T = roundNumber(c * st.resitems * tf.t / 100, 2);
        line(caption("Mailsort 120 Discount", 46) + rightIn(money(T), 9));
        line(itemsAt(st.resitems, tf.t));
    }
    double F = 0;
    if (job.royalMail.value_or(false)) {
        F = roundNumber((c * st.diritems + c * st.resitems) * tf.franking / 100, 2);
        line(caption("P.O. Franking Surcharge", 48) + rightIn(money(F), 7));
        line(itemsAt(suitable, tf.franking));
    }

    // Unmatched items are charged at the standard price s, converted from pence to pounds.
    const double A = roundNumber(tf.s / 100 * st.nomatch, 2);
    line(caption("Items at standard postal rate", 48) + rightIn(money(A), 7));
    line(std::string(6, ' ') + rightIn(num(st.nomatch), 6) + " items @   " + num(tf.s) + " pence");
    line(" ");

    // Discounts are subtracted; standard-rate items and the franking surcharge are added.
    const double X = roundNumber(S - D - R + A - T + F, 2);
    line(caption("Total Cost", 45) + rightIn(money(X), 10));
    line(" ");
    // The comparison prices every processed address, matched or not, at the standard rate.
    const double E = roundNumber(tf.s / 100 * st.procrecs, 2);
    line(caption("Equivalent without Mailsort", 45) + rightIn(money(E), 10));
    line(" ");
    const double V = roundNumber(E - X, 2);
    line(caption("Mailsort saving", 45) + rightIn(money(V), 10));
}

// Each key is read in its own try, so one unreadable key leaves only itself nullopt and the other
// keys are still read.
std::optional<std::string> textKey(const parm::ParmRecord& rec, const char* name) {
    try {
        db::Value v = rec.value(name);
        if (v.isNull()) return std::nullopt;
        return v.toString();
    } catch (const db::DbError&) {
        return std::nullopt;
    }
}

// A stored number is taken as it is, and a text only if it parses as a number; anything else is
// nullopt.
std::optional<double> numberKey(const parm::ParmRecord& rec, const char* name) {
    try {
        db::Value v = rec.value(name);
        if (v.isNumber()) return v.toDouble();
        double d = 0;
        if (v.isText() && parseNumber(v.text(), d)) return d;
        return std::nullopt;
    } catch (const db::DbError&) {
        return std::nullopt;
    }
}

}  // namespace

// The outer catch covers a parmcode record that cannot be opened at all.
PlanJob readPlanJob(db::Database& db) {
    PlanJob job;
    try {
        parm::ParmRecord rec(db);
        job.companyName = textKey(rec, key::CompanyName);
        job.service = textKey(rec, key::Service);
        job.format = textKey(rec, key::Format);
        job.jobRef = textKey(rec, key::JobRef);
        // Only the exact text "Y" gives true; any other stored text gives false, and a missing key
        // leaves the flag nullopt.
        if (auto m = textKey(rec, key::Mailsort120)) job.mailsort120 = *m == "Y";
        if (auto r = textKey(rec, key::RoyalMail)) job.royalMail = *r == "Y";
        job.selection = textKey(rec, key::Selection);
        job.bundleMax = textKey(rec, key::BundleMax);
        job.weightText = textKey(rec, key::Weight);
        job.weight = numberKey(rec, key::Weight);
    } catch (const db::DbError&) {
        // no parmcode row: every key stays unread
    }
    return job;
}

Tariff lookUpTariff(db::Database& db, const PlanJob& job, const Statistics& st) {
    Tariff tf;
    // The key is padded right to six characters, so for a non-120 job it differs from the
    // right-aligned text that buildTexts prints.
    if (job.service) tf.serviceKey = padRight(*job.service + (job.mailsort120.value_or(false) ? " 120" : ""), 6);
    const auto format = job.format ? tariff::mailFormat(*job.format) : std::nullopt;
    // A letter's price goes by no weight.
    const bool priceable = format && (job.weight || *format == tariff::MailFormat::Letter);
    // The Letter fallback is reached only when format is nullopt, and then priceable is false, so
    // the pricing calls that take f are skipped.
    const tariff::MailFormat f = format.value_or(tariff::MailFormat::Letter);
    try {
        if (job.service) {
            if (auto row = tariff::findPriceRow(db, tf.serviceKey)) {
                tf.priceRow = true;
                const tariff::FieldReader read = tariff::rowReader(*row);
                // An empty field anywhere in this block marks the job as not priced and records
                // the field's name; figures read before the throw stay in tf but are never
                // printed, because missingTariff stops the costs.
                try {
                    if (priceable) {
                        tf.p = tariff::mailsortItemPrice(read, f, job.weight.value_or(0));
                        tf.d = tariff::directPercent(read, f, st.diritems);
                        tf.r = tariff::residuePercent(read, f);
                        tf.priced = true;
                    }
                    if (job.royalMail.value_or(false)) tf.franking = tariff::frankingPercent(read);
                    if (job.mailsort120.value_or(false)) {
                        // The tier goes by the job's residue items: in a 120 job
                        // every Mailsort item is a residue item.
                        if (st.resitems <= read("Qty1")) tf.t = read("LeQ1DPtg1");
                        else if (st.resitems <= read("Qty2")) tf.t = read("LeQ2DPtg1");
                        else tf.t = read("LeQ3DPtg1");
                    }
                } catch (const tariff::EmptyField& e) {
                    tf.priced = false;
                    tf.emptyField = e.field();
                }
            }
        }
        if (auto standard = tariff::firstStandardRow(db)) {
            tf.standardRow = true;
            const tariff::FieldReader read = tariff::rowReader(*standard);
            try {
                // Here the format is tested as the stored text "LE", not through mailFormat as in
                // the Mailsort lookup.
                if (job.format && (job.weight || *job.format == "LE")) {
                    if (auto step = tariff::standardStep(read, *job.format, job.weight.value_or(0))) {
                        tf.standardStep = true;
                        const std::string svc = job.service.value_or("");
                        // Services M1 and P1 take the step's first price; every other service,
                        // including an empty one, takes the second.
                        tf.s = (svc == "M1" || svc == "P1") ? step->first : step->second;
                    }
                }
            } catch (const tariff::EmptyField& e) {
                tf.standardStep = false;
                tf.emptyField = e.field();
            }
        }
    } catch (const db::DbError&) {
        // a table that cannot be read leaves its part of the tariff missing
    }
    return tf;
}

// The sections always come in this order: title, parameters, presortation, postcode, sortation,
// then costs.
std::vector<PlanLine> planningLines(const PlanJob& job, const Statistics& st, const Tariff& tariff,
                                    const std::string& today) {
    const Texts t = buildTexts(job, st);
    std::vector<PlanLine> out;
    auto line = [&](std::string text) { out.push_back({std::move(text), false}); };
    auto heading = [&](const char* text) { out.push_back({text, true}); };

    line(today + "                     Mailsort Planning Report");
    line(" " + job.companyName.value_or(""));
    line(" ");

    heading("Mailsort Parameters");
    line(caption("Mailsort Service", 49) + t.service);
    line(caption("Minimum Selection Size", 49) + t.selection);
    line(caption("Mail Format", 49) + t.description);
    line(caption("Max Bundle Size", 49) + t.bundleMax);
    line(caption("Weight of item", 49) + t.weight + (job.weightText ? "g" : ""));
    line(caption("Job Reference", 40) + t.jobRef);
    line(" ");

    heading("Presortation Statistics");
    line(caption("Address Records Processed", 49) + t.procrecs);
    line(caption("Postcodes Matched", 49) + t.pcmatch);
    line(caption("Post Towns Matched", 49) + t.townmatch);
    line(caption("Addresses not matched", 49) + t.nomatch);
    line(caption("Suitable for Mailsort", 49) + t.suitable);
    line(" ");

    heading("Postcode Statistics");
    line(caption("Full Postcode", 49) + t.fullPct + "%");
    line(caption("Outward Only", 49) + t.outPct + "%");
    line(caption("Postcode Level", 49) + t.levelPct + "%");
    line(caption("No Postcode", 49) + t.nonePct + "%");
    line(" ");

    heading("Sortation Statistics");
    line("                         Number      Items      % Match     Bags     Bundles");
    // A 120 job omits the direct row, but the totals row still adds its direct figures.
    if (!job.mailsort120.value_or(false))
        line(sortationRow("Direct Selections", st.dirsels, st.diritems, t.dirMatch, st.dirbags, st.dirbund));
    line(sortationRow("Residue Selections", st.ressels, st.resitems, t.resMatch, st.resbags, st.resbund));
    line(sortationRow("Totals", st.dirsels + st.ressels, st.diritems + st.resitems, t.totMatch,
                      st.dirbags + st.resbags, st.dirbund + st.resbund));
    line(" ");

    heading("Costs and Discounts");
    costLines(out, job, st, tariff);
    return out;
}

// The first field is a fixed record tag. Service, weight and job reference are trimmed of their
// padding, while the other figures keep their 6-wide right alignment; each postcode level is given
// as a count and then a percentage.
std::vector<std::string> planningRecord(const PlanJob& job, const Statistics& st) {
    const Texts t = buildTexts(job, st);
    return {"DB2007R1",
            trim(t.service),
            t.selection,
            t.description,
            trim(t.weight),
            trim(t.jobRef),
            t.procrecs,
            t.pcmatch,
            t.townmatch,
            t.nomatch,
            t.suitable,
            num(st.fullpc),
            t.fullPct,
            num(st.outonly),
            t.outPct,
            num(t.levelCount),
            t.levelPct,
            num(t.noneCount),
            t.nonePct,
            rightIn(num(st.dirsels), 6),
            rightIn(num(st.diritems), 6),
            t.dirMatch,
            rightIn(num(st.dirbags), 6),
            rightIn(num(st.ressels), 6),
            rightIn(num(st.resitems), 6),
            t.resMatch,
            rightIn(num(st.resbags), 6)};
}

void planfile(db::Database& db, const Statistics& stats, CsvWriter& file) {
    // Every field is written quoted, numbers included, and the record is ended once all fields are
    // out.
    for (const std::string& field : planningRecord(readPlanJob(db), stats)) file.quoted(field);
    file.endRecord();
}

void planrep(db::Database& db, const Statistics& stats, platform::Printer& printer) {
    const PlanJob job = readPlanJob(db);
    const Tariff tf = lookUpTariff(db, job, stats);
    // Any line or the document's end that the printer refuses stops the report with the printer's
    // own last error.
    auto failed = [&] {
        throw RunFailure("the Mailsort Planning Report could not be printed: " + printer.lastError().toStdString());
    };
    // A fixed-width font keeps the padded columns aligned on paper.
    printer.setFontName(QStringLiteral("Courier New"));
    printer.setFontSize(11);
    for (const PlanLine& l : planningLines(job, stats, tf, todayText())) {
        // Bold is switched on only around heading lines and turned off again before the next line.
        if (l.heading) printer.setFontBold(true);
        if (!printer.print(QString::fromStdString(l.text))) failed();
        if (l.heading) printer.setFontBold(false);
    }
    if (!printer.endDoc()) failed();
}

}  // namespace qv::sortation
