/*
 * Test helpers that leave a sorted job in mailsort.mdb of the current folder. writeSortedJob
 * remakes mmwork with one address; sortTheJobStanding then sorts by the parameter record's current
 * keys and adds bags row 1.
 */
#include "common/testing/sortedjob.h"

#include "common/db/database.h"
#include "common/jobtables.h"
#include "common/parm/parmrecord.h"

namespace qv::testkit {

void writeSortedJob() {
    {
        auto db = db::Database::open("mailsort.mdb");
        jobtables::dropIfThere(*db, jobtables::Mmwork);
        db->createTable(jobtables::mmworkDef());
        auto w = db->openTable(jobtables::Mmwork);
        w->addNew();
        w->set("name", "A Customer");
        w->update();
    }
    sortTheJobStanding();
}

void sortTheJobStanding() {
    auto db = db::Database::open("mailsort.mdb");
    jobtables::makeSort(*db, jobtables::sortKeyValues(parm::ParmRecord(*db)));
    auto b = db->openTable(jobtables::Bags);
    b->addNew();
    b->set(jobtables::bagfield::BagNumber, 1);
    b->update();
}

}  // namespace qv::testkit
