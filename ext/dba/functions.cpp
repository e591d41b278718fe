// The dba functions that read and write an open database.
//
// Keys and values are converted before the id is looked up: a conversion's notice can run script code, which
// could close the database meanwhile. What the look-up gives stays open until the function returns.
#include "ext/dba/functions.h"

#include "engine/core/errors.h"
#include "ext/dba/databases.h"

namespace kiv {
namespace {

// dba_sync needs no such access.
std::shared_ptr<DbaDatabase> writable_database(Call& call, size_t position) {
    std::shared_ptr<DbaDatabase> database = dba_database_argument(call, position);
    if (database && database->mode == DbaMode::read) {
        call.fail("you cannot perform a modification to a database without proper access");
        return nullptr;
    }
    return database;
}

void store(Call& call, DbaFile::Store how) {
    if (!call.expect_args(3)) return;
    const String key = call.string(0);
    const String value = call.string(1);
    if (const auto database = writable_database(call, 2))
        call.returns(database->file->store(key, value, how));
}

}  // namespace

void fn_dba_exists(Call& call) {
    if (!call.expect_args(2)) return;
    const String key = call.string(0);
    if (const auto database = dba_database_argument(call, 1)) call.returns(database->file->exists(key));
}

void fn_dba_fetch(Call& call) {
    if (!call.expect_args(2)) return;
    const String key = call.string(0);
    if (const auto database = dba_database_argument(call, 1))
        call.returns_or_false(database->file->fetch(key));
}

void fn_dba_insert(Call& call) {
    store(call, DbaFile::Store::insert);
}

void fn_dba_replace(Call& call) {
    store(call, DbaFile::Store::replace);
}

void fn_dba_delete(Call& call) {
    if (!call.expect_args(2)) return;
    const String key = call.string(0);
    if (const auto database = writable_database(call, 1)) call.returns(database->file->remove(key));
}

void fn_dba_firstkey(Call& call) {
    if (!call.expect_args(1)) return;
    if (const auto database = dba_database_argument(call, 0))
        call.returns_or_false(database->file->first_key());
}

void fn_dba_nextkey(Call& call) {
    if (!call.expect_args(1)) return;
    if (const auto database = dba_database_argument(call, 0))
        call.returns_or_false(database->file->next_key());
}

void fn_dba_optimize(Call& call) {
    if (!call.expect_args(1)) return;
    if (const auto database = writable_database(call, 0)) call.returns(database->file->optimize());
}

void fn_dba_sync(Call& call) {
    if (!call.expect_args(1)) return;
    if (const auto database = dba_database_argument(call, 0)) call.returns(database->file->sync());
}

}  // namespace kiv
