/*
 * Opens, creates, settles and compacts SQLite database files, and keeps track of each open
 * handle's write transaction. Every entry point goes through resolve to find the one file a name
 * stands for. It then takes a lock on the absolute path with acquireLock before SQLite touches the
 * file. Each Database owns a Connection holding the SQLite handle, the lock, the cached table
 * definitions and the flags inWrite and explicitTx. Every write calls beginWrite first and
 * afterWrite after, and afterWrite commits once the process-wide interval has passed, unless an
 * explicit transaction is open. A registry guarded by its mutex lists the open databases for
 * commitAll and holds that interval, while non-unique indexes of new tables wait in a pending
 * table until buildIndexes runs on save, commitAll or close.
 */
#include "common/db/database.h"

#include "common/db/collation.h"
#include "common/db/filelock.h"
#include "common/db/internal.h"
#include "common/db/registry.h"
#include "common/db/schema.h"
#include "common/text/chars.h"
#include "common/text/numtext.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace qv::db {

// The Connection exists from the start, so close() can test c_->db on a handle whose open failed.
// It returns at once while db is null, and the lock goes with the Connection.
Database::Database() : c_(std::make_unique<Connection>()) {}

Database::~Database() {
    // A destructor must not throw, so a failing final commit is only reported on stderr; close()
    // has then rolled back everything after the last good commit.
    try {
        close();
    } catch (const DbError& e) {
        std::cerr << "Database " << c_->path << ": changes could not be saved on close: " << e.what() << "\n";
    }
}

// Example: "./Data.db " with "data.DB" in the current folder gives want "Data.db" and lw
// "data.db". The file matches and "data.DB" is returned, with no folder prefix because dir is
// empty.
std::string Database::resolve(const std::string& path) {
    fs::path p(path);
    std::string want = rtrim(p.filename().string());
    fs::path dir = p.parent_path();
    // A path ending in a separator, or a last part of blanks only, names no file and counts as not
    // found.
    if (want.empty()) return {};
    std::error_code ec;
    std::string lw = lower(want);
    std::vector<std::string> hits;
    // With ec set, a missing or unreadable folder yields an end iterator, so there are no hits and
    // the result is "".
    for (auto& e : fs::directory_iterator(dir.empty() ? fs::path(".") : dir, ec)) {
        std::string n = e.path().filename().string();
        // Both sides are compared with trailing blanks trimmed and case lowered; folders and other
        // non-regular entries never match.
        if (lower(rtrim(n)) == lw && e.is_regular_file(ec)) hits.push_back(n);
    }
    if (hits.empty()) return {};
    if (hits.size() > 1) {
        // Programs asking in different spellings would open different files
        // under different locks: refuse rather than pick one.
        std::sort(hits.begin(), hits.end());
        std::string list;
        for (const auto& h : hits) list += (list.empty() ? "" : ", ") + h;
        fail(err::AmbiguousName, "More than one file here is named " + want + " (" + list + "): keep one of them.");
    }
    // The spelling found on disk is returned, not the one asked for, so every caller opens and
    // locks the same name.
    return (dir / hits.front()).string();
}

std::unique_ptr<Database> Database::open(const std::string& name, OpenMode mode) {
    std::string found = resolve(name);
    // SQLite would create a missing file; it is refused here instead.
    if (found.empty()) fail(err::FileNotFound, "Could not find the database file '" + rtrim(name) + "'.");
    return openResolved(found, mode);
}

namespace {
// A file marked read-only, or one this program may not write: every program
// writes the database, so it is refused by name rather than failing later.
bool readOnlyFile(const std::string& path) {
    struct stat st;
    // A file that stat cannot read passes this check, and the open reports it later.
    if (::stat(path.c_str(), &st) != 0) return false;
    // Refused when no write bit is set for anyone, or when access() denies this process write
    // access even though a bit is set.
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// A failure of the opening statements that is not the file's own: the first
// read makes the log's 32 KB index (-shm) and opens the log (-wal) beside
// the file, which a full disk, a disk that cannot be written, or one of them
// that cannot be opened refuses. The file is sound and has not been written.
[[noreturn]] void cannotUse(sqlite3* h, int code, const std::string& path) {
    const std::string file = fs::path(path).filename().string();
    const std::string lead = "The database " + file + " cannot be used: ";
    const std::string tail = std::string(" (") + sqlite3_errmsg(h) + "). The database has not been changed.";
    switch (code) {
    case SQLITE_FULL: fail(err::DiskFull, lead + "the disk is full" + tail);
    case SQLITE_IOERR: {
        // The primary code only says "I/O error". The extended code separates read failures from
        // every other I/O failure, which is reported as full or unwritable.
        const int ext = sqlite3_extended_errcode(h);
        const bool read = ext == SQLITE_IOERR_READ || ext == SQLITE_IOERR_SHORT_READ;
        fail(err::DiskError, lead + (read ? "the disk cannot be read" : "the disk is full or cannot be written") + tail);
    }
    case SQLITE_CANTOPEN:
        fail(err::CannotOpen, lead + "its log files " + file + "-wal and " + file + "-shm cannot be opened or made" + tail);
    case SQLITE_READONLY:
        fail(err::ReadOnlyDatabase, lead + "its log files " + file + "-wal and " + file + "-shm cannot be written" + tail);
    default: fail(err::NotADatabase, std::string("Database operation failed: ") + sqlite3_errmsg(h) + ".");
    }
}
}  // namespace

// Order matters: the refusals come before the lock, the lock before SQLite opens the file, and the
// registry entry comes last. That way commitAll only ever sees fully opened databases.
std::unique_ptr<Database> Database::openResolved(const std::string& path, OpenMode mode) {
    if (readOnlyFile(path))
        fail(err::ReadOnlyDatabase, "The database " + fs::path(path).filename().string() + " is read-only.");
    // SQLite would take an empty file for a new database and write one into
    // it: a database emptied by a fault is refused and left as it is.
    if (std::error_code ec; fs::file_size(path, ec) == 0 && !ec)
        fail(err::NotADatabase, "The database " + fs::path(path).filename().string() + " is empty: it holds no tables.");
    // Built with new because the constructor is private.
    std::unique_ptr<Database> d(new Database());
    // The lock and the table versions are keyed on this absolute path, so relative spellings of
    // one file share them.
    d->c_->path = absolutePath(path);
    d->c_->mode = mode;
    // If anything below throws, d is destroyed and its Connection releases the lock; close() does
    // nothing while db is still null.
    d->c_->lock = acquireLock(d->c_->path, mode);
    sqlite3* h = nullptr;
    // NOMUTEX puts the connection in SQLite's multi-thread mode, so one handle must not be used by
    // two threads at once.
    int rc = sqlite3_open_v2(d->c_->path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still hand back a handle that carries the message; without one only
        // the code's generic text is left. sqlite3_close accepts a null handle.
        std::string m = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
        sqlite3_close(h);
        fail(err::CannotOpen, "Cannot open the database '" + path + "': " + m + ".");
    }
    d->c_->db = h;
    // A lock held by another connection is waited on for up to 5000 ms before a statement gives up
    // as busy.
    sqlite3_busy_timeout(h, 5000);
    // Registered before any statement, because tables whose text columns declare this collation
    // cannot be used without it.
    sqlite3_create_collation(h, kKeyTextCollation, SQLITE_UTF8, nullptr, keyTextCollation);
    try {
        // A file that is no database, or whose schema cannot be read, is
        // refused here with what is wrong with it; a disk that cannot take
        // the log beside a sound file is no damage to the file.
        for (const char* sql : {"PRAGMA cache_size=-524288; PRAGMA mmap_size=2147483648; PRAGMA temp_store=MEMORY; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA secure_delete=OFF;",
                                "SELECT count(*) FROM sqlite_master"}) {
            // Masking to the low byte turns extended codes into primary ones, e.g.
            // SQLITE_IOERR_READ compares as SQLITE_IOERR. cannotUse reads the extended code again
            // from the handle.
            const int src = sqlite3_exec(h, sql, nullptr, nullptr, nullptr) & 0xFF;
            if (src == SQLITE_CORRUPT || src == SQLITE_NOTADB) damaged(h, sqlite3_errmsg(h));
            if (src == SQLITE_BUSY || src == SQLITE_LOCKED)
                fail(err::Locked, std::string("The database is busy: ") + sqlite3_errmsg(h) + ".");
            if (src != SQLITE_OK) cannotUse(h, src, path);
        }
    } catch (...) {
        // The handle is closed and db cleared, so the destructor's close() returns early instead
        // of committing on a half-opened connection.
        sqlite3_close(h);
        d->c_->db = nullptr;
        throw;
    }
    {
        auto& r = registry();
        std::lock_guard g(r.m);
        // Inserted under the registry mutex, because commitAll and close read and erase this set,
        // possibly from other threads.
        r.open.insert(d.get());
    }
    return d;
}

std::unique_ptr<Database> Database::create(const std::string& path) {
    // resolve ignores case, so a file differing only in case or trailing blanks also counts as
    // existing.
    if (!resolve(path).empty()) fail(err::DatabaseExists, "The database '" + path + "' already exists.");
    {
        // This lock lives only until the end of the block, before openResolved takes its own
        // exclusive lock on the same path.
        auto lock = acquireLock(absolutePath(path), OpenMode::Exclusive);
        sqlite3* h = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // Writing user_version gives the new file a header page; without it the file stays empty,
        // and openResolved refuses an empty file.
        if (rc == SQLITE_OK) rc = sqlite3_exec(h, "PRAGMA user_version=1", nullptr, nullptr, nullptr);
        // Runs on both paths; a null handle from a failed open is accepted.
        sqlite3_close(h);
        if (rc != SQLITE_OK) fail(err::CannotOpen, "Cannot create the database '" + path + "'.");
    }
    return openResolved(path, OpenMode::Exclusive);
}

// ---------------------------------------------------------------------------
// Connection

void Connection::requireOpen() const {
    if (!db) fail(err::InvalidArgument, "The database is closed.");
}

std::shared_ptr<TableInfo> Connection::load(const std::string& name) {
    // Cached under the lowered name, so "Items" and "ITEMS" share one TableInfo. The shared_ptr
    // keeps it alive for recordsets after the cache is cleared.
    auto it = tables.find(lower(name));
    if (it != tables.end()) return it->second;
    auto t = readTable(db, path, name);
    tables[t->lowerName] = t;
    return t;
}

void Connection::beginWrite() {
    requireOpen();
    if (inWrite) return;
    // IMMEDIATE takes the write lock now, so a clash with another writer surfaces here, after the
    // busy timeout, and not midway through a change. A second call joins the open transaction.
    execSql(db, "BEGIN IMMEDIATE");
    inWrite = true;
    // writeStart marks the start of the group; afterWrite measures the commit interval from it.
    writeStart = nowMs();
}

// Example: with an interval of 1000 and writeStart 0, a write finishing at 1200 commits, while one
// at 800 leaves the group open.
void Connection::afterWrite() {
    if (explicitTx) return;
    int interval;
    {
        auto& r = registry();
        interval = r.commitIntervalMs;
    }
    if (inWrite && nowMs() - writeStart >= interval) commit();
}

void Connection::commit() {
    // A closed handle, no open write and an explicit transaction all make this a no-op; an
    // explicit transaction is committed only through commitTransaction.
    if (!db || !inWrite || explicitTx) return;
    commitNow();
}

void Connection::commitNow() {
    // COMMIT is tried at most four times, attempts 0 to 3. A busy or locked result sleeps 100 ms
    // between tries, adding about 300 ms to SQLite's own busy wait.
    for (int attempt = 0;; ++attempt) {
        int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) break;
        // Autocommit back on means the engine has already rolled back, so the changes are gone and
        // the message says so without "yet".
        if (sqlite3_get_autocommit(db)) {
            inWrite = false;  // the engine rolled the transaction back
            fail(err::WriteFailed, std::string("The changes could not be saved: ") + sqlite3_errmsg(db) + ".");
        }
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && attempt < 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // The transaction is still open and inWrite stays true, so a later commit may still store
        // it; commitTransaction depends on the word "yet" here.
        fail(err::WriteFailed, std::string("The changes could not be saved yet: ") + sqlite3_errmsg(db) + ".");
    }
    inWrite = false;
}

void Connection::buildIndex(TableInfo& t, size_t i) {
    IndexInfo& ix = t.indexes[i];
    // An empty createSql marks an index that is already built; repeated calls skip it.
    if (ix.createSql.empty()) return;
    beginWrite();
    // The index is made and its pending row removed in the same write transaction, so they reach
    // the file together or not at all.
    execSql(db, ix.createSql, err::WriteFailed);
    // NOCASE because the row holds the table name as given at createTable, which may differ in
    // case from t.name.
    execSql(db, "DELETE FROM " + std::string(kPending) + " WHERE tbl = " + quoteLiteral(t.name) +
                    " COLLATE NOCASE AND idx = " + quoteLiteral(ix.def.name));
    ix.createSql.clear();
    afterWrite();
}

void Connection::buildIndexes() {
    // No pending table means no index is waiting.
    if (!db || findTableName(db, kPending).empty()) return;
    std::vector<std::string> names;
    {
        // The names are gathered and the statement is finalized at the end of this block, before
        // the loop writes to the same table.
        Stmt st(db, "SELECT DISTINCT tbl FROM " + std::string(kPending));
        while (sqlite3_step(st) == SQLITE_ROW)
            names.emplace_back(schemaText(st, 0, "an index waiting to be built names no table"));
    }
    for (auto& n : names) {
        // Rows naming a table that no longer exists are dropped instead of loaded.
        if (findTableName(db, n).empty()) {
            execSql(db, "DELETE FROM " + std::string(kPending) + " WHERE tbl = " + quoteLiteral(n));
            continue;
        }
        auto t = load(n);
        for (size_t i = 0; i < t->indexes.size(); ++i) buildIndex(*t, i);
    }
}

// ---------------------------------------------------------------------------
// Database

bool Database::isOpen() const { return c_->db != nullptr; }
OpenMode Database::mode() const { return c_->mode; }

bool Database::soleUse() const {
    // A handle without a lock, for instance one that is closed, never reports sole use.
    if (!c_->lock) return false;
    auto& r = registry();
    std::lock_guard g(r.m);
    const auto it = r.locks.find(c_->lock->key);
    // This reads the process-wide entry for the file, so a shared handle reports true while this
    // process also holds the file exclusively elsewhere.
    return it != r.locks.end() && it->second.exclusive > 0;
}
const std::string& Database::path() const { return c_->path; }

void Database::commit() { c_->commit(); }

void Database::buildIndexes() { c_->buildIndexes(); }

void Database::save() {
    c_->requireOpen();
    // Committing here would split the caller's transaction in two.
    if (c_->explicitTx) fail(err::InvalidArgument, "A transaction is open.");
    try {
        c_->buildIndexes();
        // buildIndexes may itself have begun a write, so inWrite is checked only after it.
        if (c_->inWrite) c_->commitNow();
    } catch (const DbError&) {
        // A failed statement may have ended the transaction; either way
        // nothing after the last good commit is in the file.
        if (sqlite3_get_autocommit(c_->db)) c_->inWrite = false;
        throw;
    }
}

void Database::commitAll() {
    std::vector<Database*> all;
    {
        auto& r = registry();
        std::lock_guard g(r.m);
        // A snapshot is taken and the mutex released before committing, so commits do not hold the
        // registry lock.
        all.assign(r.open.begin(), r.open.end());
    }
    std::optional<DbError> first;
    for (auto* d : all) {
        try {
            // Databases inside an explicit transaction are left alone: their indexes are not
            // built, and commit() does nothing for them.
            if (!d->c_->explicitTx) d->c_->buildIndexes();
            d->c_->commit();
        } catch (const DbError& e) {
            if (!first) first = e;
        }
    }
    if (first) throw *first;
}

void Database::setCommitInterval(int milliseconds) {
    auto& r = registry();
    std::lock_guard g(r.m);
    // Read by every connection of the process at its next afterWrite.
    r.commitIntervalMs = milliseconds;
}

void Database::beginTransaction() {
    c_->requireOpen();
    if (c_->explicitTx) fail(err::InvalidArgument, "A transaction is already open.");
    // The open interval group is committed first, so the transaction holds only its own changes.
    c_->commit();
    c_->beginWrite();
    // Set only after BEGIN has succeeded, so a failed begin leaves no transaction marked.
    c_->explicitTx = true;
}

void Database::commitTransaction() {
    c_->requireOpen();
    if (!c_->explicitTx) fail(err::InvalidArgument, "No transaction is open.");
    try {
        c_->commitNow();
    } catch (const DbError& e) {
        // What was reported as not stored must not reach the file with a
        // later commit: the transaction is dropped here, whether or not the
        // engine has dropped it already.
        c_->inWrite = true;  // the engine may have ended it: the bookkeeping of a rollback all the same
        try {
            rollback();
        } catch (const DbError&) {
            // Still open and marked: the caller's rollback or close drops it.
            throw e;
        }
        // Dropped: no later commit will store it, so not "yet".
        std::string text = e.description();
        // Example: "The changes could not be saved yet: database is locked." becomes "The changes
        // could not be saved: database is locked."
        const std::string yet = "could not be saved yet: ";
        if (const auto at = text.find(yet); at != std::string::npos) text.replace(at, yet.size(), "could not be saved: ");
        fail(e.number(), text);
    }
    // Cleared only on success; on failure rollback() has already cleared it.
    c_->explicitTx = false;
}

void Database::rollback() {
    c_->requireOpen();
    const bool wasExplicit = c_->explicitTx;
    // Cleared before ROLLBACK and restored only if the changes survive, so a successful rollback
    // always ends the explicit transaction.
    c_->explicitTx = false;
    // With no write open there is nothing to drop, but the explicit mark is still cleared.
    if (!c_->inWrite) return;
    if (sqlite3_exec(c_->db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK && !sqlite3_get_autocommit(c_->db)) {
        // The changes are still there: nothing may commit them unnoticed.
        c_->explicitTx = wasExplicit;
        fail(err::WriteFailed, std::string("The changes could not be dropped: ") + sqlite3_errmsg(c_->db) + ".");
    }
    c_->inWrite = false;
    // Anything read since may be gone: every table is read afresh.
    c_->tables.clear();
    raiseVersions(c_->path);
}

bool Database::inTransaction() const { return c_->explicitTx; }

void Database::close() {
    if (!c_->db) return;
    // A copy is walked because detach may change the cursor set.
    for (Cursor* rs : std::vector<Cursor*>(c_->cursors.begin(), c_->cursors.end())) rs->detach();
    c_->cursors.clear();
    std::optional<DbError> failure;
    try {
        // The explicit transaction is dropped before the commit, so that commit stores only
        // interval writes.
        if (c_->explicitTx) rollback();  // an unfinished transaction stores nothing
        c_->buildIndexes();
        c_->commit();
    } catch (const DbError& e) {
        failure = e;
        // After a failure anything still open is rolled back, so nothing half-stored stays behind;
        // the close goes on and the error is raised at the end.
        sqlite3_exec(c_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        c_->inWrite = false;
    }
    // close_v2 defers the real close until any remaining statements are finalized, instead of
    // failing as busy.
    sqlite3_close_v2(c_->db);
    c_->db = nullptr;
    c_->tables.clear();
    {
        auto& r = registry();
        std::lock_guard g(r.m);
        r.open.erase(this);
    }
    // The lock is released only after SQLite has let go of the file.
    c_->lock.reset();
    if (failure) throw *failure;
}

std::unique_ptr<Recordset> Database::openTable(const std::string& name) {
    c_->requireOpen();
    auto info = c_->load(name);
    // The cursor refers to this Connection; close() detaches every cursor in c_->cursors, so
    // recordsets left open stop using it.
    return std::unique_ptr<Recordset>(new Recordset(std::make_unique<Cursor>(*c_, info)));
}

bool Database::hasTable(const std::string& name) {
    c_->requireOpen();
    return !findTableName(c_->db, name).empty();
}

std::vector<std::string> Database::tableNames() {
    c_->requireOpen();
    // The escaped underscore makes the pattern match the literal "sqlite_" prefix; unescaped, '_'
    // would match any character. The pending-index table is hidden too.
    Stmt st(c_->db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> 'qv_pending_index' ORDER BY rowid");
    std::vector<std::string> out;
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(schemaText(st, 0, "a table has no name"));
    return out;
}

TableDef Database::tableDef(const std::string& name) {
    c_->requireOpen();
    auto t = c_->load(name);
    TableDef d;
    d.name = t->name;
    d.fields = t->fields;
    // Only the definitions are copied; whether each index is built yet is not part of a TableDef.
    for (auto& ix : t->indexes) d.indexes.push_back(ix.def);
    return d;
}

void Database::dropTable(const std::string& name) {
    c_->requireOpen();
    std::string actual = findTableName(c_->db, name);
    if (actual.empty()) fail(err::DropMissingTable, "The table '" + name + "' does not exist.");
    std::string key = lower(actual);
    auto it = c_->tables.find(key);
    // Only recordsets of this connection are seen: openCount is read from this handle's cache.
    if (it != c_->tables.end() && it->second->openCount > 0)
        fail(err::TableInUse, "The table '" + actual + "' is in use and cannot be removed.");
    c_->beginWrite();
    execSql(c_->db, "DROP TABLE " + quoteId(actual));
    if (!findTableName(c_->db, kPending).empty())
        execSql(c_->db, "DELETE FROM " + std::string(kPending) + " WHERE tbl = " + quoteLiteral(actual) + " COLLATE NOCASE");
    c_->tables.erase(key);
    // The cache entry is dropped and the table's version counter for this file raised, so its old
    // definition is no longer used.
    ++*versionOf(c_->path, key);
    c_->afterWrite();
}

void Database::createTable(const TableDef& def) {
    c_->requireOpen();
    // All checks and the whole DDL list come before any write, so a bad definition changes
    // nothing.
    if (def.name.empty() || def.fields.empty()) fail(err::InvalidArgument, "A table needs a name and fields.");
    if (!findTableName(c_->db, def.name).empty()) fail(err::TableExists, "The table '" + def.name + "' already exists.");
    std::set<std::string> names;
    std::string sql = "CREATE TABLE " + quoteId(def.name) + " (";
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        if (!names.insert(lower(f.name)).second)
            fail(err::InvalidArgument, "The field '" + f.name + "' is defined twice.");
        // Text size must lie between 1 and 255; other types ignore size.
        if (f.type == FieldType::Text && (f.size < 1 || f.size > 255))
            fail(err::InvalidArgument, "The size of text field '" + f.name + "' must be 1 to 255.");
        if (i) sql += ", ";
        sql += quoteId(f.name) + " " + typeName(f);
        // exactCompare fields compare bytewise (BINARY); other text fields use the key collation
        // registered at open.
        if (isText(f.type)) sql += std::string(" COLLATE ") + (f.exactCompare ? "BINARY" : kKeyTextCollation);
        if (!f.defaultValue.isNull()) {
            sql += " DEFAULT ";
            if (f.defaultValue.isText()) sql += quoteLiteral(f.defaultValue.text());
            else sql += isWhole(f.type) ? std::to_string(f.defaultValue.toInt()) : numberText(f.defaultValue.toDouble());
        }
    }
    sql += ")";
    std::vector<std::string> ddl{sql};
    std::set<std::string> ixNames;
    for (const IndexDef& ix : def.indexes) {
        // Index names must be unique without regard to case, and every index needs a name and at
        // least one field.
        if (!ixNames.insert(lower(ix.name)).second || ix.name.empty() || ix.fields.empty())
            fail(err::InvalidArgument, "Index '" + ix.name + "' is not valid.");
        std::string cols;
        for (auto& c : ix.fields) {
            // An index may name only fields of this definition, matched without regard to case.
            if (!names.count(lower(c))) fail(err::ItemNotFound, "Index '" + ix.name + "' names the unknown field '" + c + "'.");
            cols += (cols.empty() ? "" : ", ") + quoteId(c);
        }
        // Example: table "Items" with primary index "Key" gives "Items.Key.primary"; a non-primary
        // "ByDate" gives "Items.ByDate".
        std::string sqlName = def.name + "." + ix.name + (ix.primary ? ".primary" : "");
        std::string create = std::string("CREATE ") + (ix.unique || ix.primary ? "UNIQUE " : "") +
                             "INDEX IF NOT EXISTS " + quoteId(sqlName) + " ON " + quoteId(def.name) + " (" + cols + ")";
        // Unique and primary indexes are made with the table. Other indexes are queued with their
        // fields joined by tabs and their CREATE statement, to be built by buildIndexes.
        if (ix.unique || ix.primary) {
            ddl.push_back(create);
        } else {
            std::string list;
            for (auto& c : ix.fields) list += (list.empty() ? "" : "\t") + c;
            ddl.push_back("CREATE TABLE IF NOT EXISTS " + std::string(kPending) +
                          " (tbl TEXT, idx TEXT, unique_ INTEGER, cols TEXT, sql TEXT)");
            ddl.push_back("INSERT INTO " + std::string(kPending) + " VALUES (" + quoteLiteral(def.name) + ", " +
                          quoteLiteral(ix.name) + ", 0, " + quoteLiteral(list) + ", " + quoteLiteral(create) + ")");
        }
    }
    c_->beginWrite();
    // A savepoint inside the IMMEDIATE transaction, so a failing statement undoes only this
    // table's DDL.
    execSql(c_->db, "SAVEPOINT create_table");
    try {
        for (auto& s : ddl) execSql(c_->db, s, err::InvalidArgument);
    } catch (...) {
        // ROLLBACK TO undoes the DDL and RELEASE ends the savepoint; the outer write transaction
        // and earlier changes stay open.
        sqlite3_exec(c_->db, "ROLLBACK TO create_table; RELEASE create_table", nullptr, nullptr, nullptr);
        throw;
    }
    execSql(c_->db, "RELEASE create_table");
    // Any cached entry under this name is dropped and the version raised, so the next load reads
    // the new table.
    c_->tables.erase(lower(def.name));
    ++*versionOf(c_->path, lower(def.name));
    c_->afterWrite();
}

void Database::settle(const std::string& path) {
    std::string found = resolve(path);
    // Nothing happens for a missing file or one whose logs are empty.
    if (found.empty() || selfContained(found)) return;
    // Opening the file recovers what a crashed program left in its log; the
    // checkpoint folds the log back, and the last close removes it.
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(found.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 5000);
        // Reading the schema makes SQLite recover a log a crashed program left. The TRUNCATE
        // checkpoint folds it back and cuts -wal to zero bytes. Errors are ignored: callers check
        // selfContained afterwards.
        sqlite3_exec(h, "SELECT count(*) FROM sqlite_master; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr,
                     nullptr);
    }
    // Called even when the open failed, to free any handle SQLite returned.
    sqlite3_close(h);
}

bool Database::selfContained(const std::string& path) {
    for (const char* log : {"-wal", "-journal"}) {
        std::error_code ec;
        // A missing log and an empty one both count as nothing left in it.
        const auto size = fs::file_size(path + log, ec);
        if (!ec && size > 0) return false;
    }
    return true;
}

void Database::vacuumInto(const std::string& sourcePath, const std::string& targetPath) {
    // Read as an unchanging file: no lock, and no log or index file is made
    // beside it, so a full disk cannot leave one behind.
    std::string uri = "file:";
    for (char c : absolutePath(sourcePath)) {
        // These characters would be read as the start of a URI query, fragment or escape. Each is
        // percent-encoded, e.g. '%' becomes "%25".
        if (c == '?' || c == '#' || c == '%') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            uri += buf;
        } else {
            uri += c;
        }
    }
    // immutable=1 makes SQLite assume the file cannot change, so it takes no locks and ignores any
    // log. This is why the caller settles the file and holds it exclusively first.
    uri += "?immutable=1";
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::string msg;
    if (rc == SQLITE_OK) {
        // Needed because VACUUM rebuilds indexes over text columns that use this collation.
        sqlite3_create_collation(h, kKeyTextCollation, SQLITE_UTF8, nullptr, keyTextCollation);
        std::string sql = "VACUUM INTO " + quoteLiteral(targetPath);
        char* m = nullptr;
        rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &m);
        // The comma keeps the copy and the free in one statement; the message is copied before
        // SQLite frees it.
        if (m) msg = m, sqlite3_free(m);
    } else {
        msg = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
    }
    sqlite3_close(h);
    if (rc != SQLITE_OK) {
        std::error_code ec;
        // A partly written target and its journal are removed; the error code silences absent
        // files.
        fs::remove(targetPath, ec);
        fs::remove(targetPath + "-journal", ec);
        fail(err::WriteFailed, "The database could not be compacted: " + msg + ".");
    }
}

void Database::compact(const std::string& sourcePath, const std::string& targetPath) {
    std::string src = resolve(sourcePath);
    if (src.empty()) fail(err::FileNotFound, "Could not find the database file '" + sourcePath + "'.");
    // The target is tested without regard to case, like any database name.
    if (!resolve(targetPath).empty()) fail(err::DatabaseExists, "The database '" + targetPath + "' already exists.");
    // The exclusive lock is kept until the function returns, across settle and the copy.
    auto lock = acquireLock(absolutePath(src), OpenMode::Exclusive);
    settle(src);
    if (!selfContained(src))
        fail(err::WriteFailed, "The database could not be compacted: its log could not be folded back.");
    vacuumInto(src, targetPath);
}

// ---------------------------------------------------------------------------
// DatabaseLock

std::unique_ptr<DatabaseLock> DatabaseLock::exclusive(const std::string& path) {
    // The name resolves as in Database::open, so the lock key matches the one open handles of that
    // file use.
    std::string found = Database::resolve(path);
    if (found.empty()) fail(err::FileNotFound, "Could not find the database file '" + rtrim(path) + "'.");
    std::unique_ptr<DatabaseLock> l(new DatabaseLock());
    l->path_ = absolutePath(found);
    // No SQLite connection is opened; the lock is released when the DatabaseLock is destroyed.
    l->lock_ = acquireLock(l->path_, OpenMode::Exclusive);
    return l;
}

DatabaseLock::~DatabaseLock() = default;


}  // namespace qv::db
