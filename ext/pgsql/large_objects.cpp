// The large-object functions: objects made, opened, read, written, moved in, closed and deleted, and files
// read into the database or written out of it.
//
// libpq reaches large objects through the server's functions, one blocking round trip each, which only work
// inside a transaction.
#include <libpq/libpq-fs.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/module/parse_args.h"
#include "ext/pgsql/functions.h"
#include "ext/pgsql/links.h"
#include "main/files/access.h"
#include "main/output/output.h"

namespace kiv {
namespace {

constexpr int read_and_write = INV_READ | INV_WRITE;
constexpr Long default_read_length = 8192;

// pg_lo_read's text grows by a piece at a time, so that its block follows the bytes that arrive rather than
// the length that the script asked for.
constexpr size_t read_piece = 64 * 1024;
constexpr size_t output_piece = 8192;

// OIDs are unsigned 32-bit numbers. Scripts see their low 32 bits, so that 2^31 and above are negative, and
// give them back through the same bits.
Oid oid_of(Long number) {
    return static_cast<Oid>(static_cast<std::uint32_t>(number));
}

Value oid_value(Oid oid) {
    return Value(static_cast<std::uint32_t>(oid));
}

// The functions whose link comes first take it only when the script gives all `most` arguments.
Resource<PgsqlLink> leading_link(Call& call, size_t most) {
    return pgsql_link_argument(call, call.count() == most ? 0 : max_size);
}

void warn_unable(const Call& call, const char* what) {
    vorn_report_error(Level::warning, "%s() unable to %s PostgreSQL large object", call.name(), what);
}

Value large_object(const Resource<PgsqlLink>& link, int descriptor) {
    return vorn_resource_add(std::make_shared<PgsqlLargeObject>(link->shared_connection(), descriptor));
}

struct OpenMode {
    int access = 0;
    bool creates = false;
};

// Only the first two characters count: "r" or "w", and "+" for the other direction too. Any other text gives
// no access, with which the open fails.
OpenMode open_mode_of(std::string_view mode) {
    const bool both = mode.size() > 1 && mode[1] == '+';
    if (mode.starts_with('r')) return {.access = INV_READ | (both ? INV_WRITE : 0)};
    if (mode.starts_with('w')) return {.access = INV_WRITE | (both ? INV_READ : 0), .creates = true};
    return {};
}

// "w" makes a new object when the OID names none. Its OID never reaches the script; and inside a transaction
// the failed open has aborted it, so that the create fails too.
Value open_or_create(const Call& call, const Resource<PgsqlLink>& link, Oid oid, OpenMode mode) {
    PGconn* connection = link->handle();
    if (const int descriptor = lo_open(connection, oid, mode.access); descriptor >= 0)
        return large_object(link, descriptor);
    if (!mode.creates) {
        warn_unable(call, "open");
        return false;
    }
    const Oid created = lo_creat(connection, read_and_write);
    if (created == InvalidOid) {
        warn_unable(call, "create");
        return false;
    }
    if (const int descriptor = lo_open(connection, created, mode.access); descriptor >= 0)
        return large_object(link, descriptor);
    if (lo_unlink(connection, created) == -1) {
        vorn_report_error(
            Level::warning,
            "%s() Something's really messed up!!! Your database is badly corrupted in a way NOT "
            "related to KIV",
            call.name());
    } else {
        warn_unable(call, "open");
    }
    return false;
}

// Reads until `length` bytes have come or a read gives fewer than it was asked for. None when a read fails.
std::optional<String> read_bytes(const PgsqlLargeObject& object, size_t length) {
    String text;
    while (text.size() < length) {
        const size_t piece = std::min(read_piece, length - text.size());
        const std::span<char> room = text.extend(piece);
        const int count = lo_read(object.connection().handle(), object.descriptor(), room.data(), piece);
        if (count < 0) return std::nullopt;
        text.truncate(text.size() - piece + static_cast<size_t>(count));
        if (static_cast<size_t>(count) < piece) break;
        vorn_poll_interrupt();
    }
    return text;
}

// The forms of pg_lo_import and pg_lo_export, as their arguments fit: the link first, the default link, or
// the link last in the old order, which the script is told of.
enum class LinkPlace { first, absent, last };

Resource<PgsqlLink> link_in_place(Call& call, LinkPlace place) {
    if (place == LinkPlace::first) return call.resource<PgsqlLink>(0);
    if (place == LinkPlace::last) return call.resource<PgsqlLink>(call.count() - 1);
    return pgsql_link_argument(call, max_size);
}

void note_old_order(const Call& call) {
    vorn_report_error(Level::notice, "Old API for %s() is used.", call.name());
}

// libpq opens the file itself, so the name passes the owner check and open_basedir here, and libpq gets the
// very name that was checked.
std::optional<Path> admitted_file(const Path& name) {
    return kiv_admit_path(name, OwnerCheck::file_or_directory);
}

}  // namespace

void fn_pg_lo_create(Call& call) {
    if (!call.expect_args(0, 1)) return;
    const Resource<PgsqlLink> link = pgsql_link_argument(call, 0);
    if (!link) return;
    const Oid oid = lo_creat(link->handle(), read_and_write);
    if (oid == InvalidOid) {
        warn_unable(call, "create");
        return call.returns(false);
    }
    call.returns(oid_value(oid));
}

void fn_pg_lo_unlink(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const Long number = call.integer(call.count() - 1);
    const Resource<PgsqlLink> link = leading_link(call, 2);
    if (!link) return;
    if (lo_unlink(link->handle(), oid_of(number)) == -1) {
        return call.fail("%s() unable to delete PostgreSQL large object %d", call.name(), number);
    }
    call.returns(true);
}

void fn_pg_lo_open(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const Long number = call.integer(call.count() - 2);
    const String mode = call.string(call.count() - 1);
    const Resource<PgsqlLink> link = leading_link(call, 3);
    if (link) call.returns(open_or_create(call, link, oid_of(number), open_mode_of(mode.view())));
}

// The resource's reference goes whether or not the server could close the descriptor.
void fn_pg_lo_close(Call& call) {
    if (!call.expect_args(1)) return;
    const Resource<PgsqlLargeObject> object = call.resource<PgsqlLargeObject>(0);
    if (!object) return;
    const bool closed = lo_close(object->connection().handle(), object->descriptor()) >= 0;
    object.close();
    if (!closed) {
        return call.fail("%s() unable to close PostgreSQL large object descriptor %d", call.name(),
                         object->descriptor());
    }
    call.returns(true);
}

// A negative length reads nothing: libpq would refuse it anyway.
void fn_pg_lo_read(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const Long length = call.integer_or(1, default_read_length);
    if (length < 0) return call.returns(false);
    const Resource<PgsqlLargeObject> object = call.resource<PgsqlLargeObject>(0);
    if (object) call.returns_or_false(read_bytes(*object, static_cast<size_t>(length)));
}

// A length of 0 is accepted, whatever the message says.
void fn_pg_lo_write(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const String data = call.string(1);
    const Long available = static_cast<Long>(data.size());
    Long length = available;
    if (call.has(2)) {
        length = call.integer(2);
        if (length > available) {
            return call.fail("%s() cannot write more than buffer size %d. Tried to wtite %d", call.name(),
                             available, length);
        }
        if (length < 0) {
            return call.fail("%s() buffer size must be larger than 0. %d specified for buffer size.",
                             call.name(), length);
        }
    }
    const Resource<PgsqlLargeObject> object = call.resource<PgsqlLargeObject>(0);
    if (!object) return;
    const int written = lo_write(object->connection().handle(), object->descriptor(), data.data(),
                                 static_cast<size_t>(length));
    call.returns(written < 0 ? Value(false) : Value(written));
}

// The output can run a handler that closes the object or its link; `object` holds both until the end.
void fn_pg_lo_read_all(Call& call) {
    if (!call.expect_args(1)) return;
    const Resource<PgsqlLargeObject> object = call.resource<PgsqlLargeObject>(0);
    if (!object) return;
    std::array<char, output_piece> piece;
    std::int64_t total = 0;
    for (;;) {
        const int count =
            lo_read(object->connection().handle(), object->descriptor(), piece.data(), piece.size());
        if (count <= 0) break;
        kiv_output_write({piece.data(), static_cast<size_t>(count)});
        total += count;
        vorn_poll_interrupt();
    }
    call.returns(total);
}

// The 64-bit calls, since the 32-bit ones raise an error past 2 GiB that aborts the transaction.
void fn_pg_lo_seek(Call& call) {
    ValueRef argument;
    Long offset = 0;
    Long whence = SEEK_CUR;
    if (vorn_parse_args(call, "rl|l", argument, offset, whence) != Status::ok) return;
    const Resource<PgsqlLargeObject> object = call.resource<PgsqlLargeObject>(0);
    if (!object) return;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
        return vorn_report_error(Level::warning, "Invalid whence parameter for %s()", call.name());
    }
    call.returns(lo_lseek64(object->connection().handle(), object->descriptor(), offset,
                            static_cast<int>(whence)) >= 0);
}

// A position beyond what a script's integer holds is told as a failure.
void fn_pg_lo_tell(Call& call) {
    const Resource<PgsqlLargeObject> object = pgsql_parsed_resource<PgsqlLargeObject>(call);
    if (!object) return;
    const pg_int64 position = lo_tell64(object->connection().handle(), object->descriptor());
    call.returns(position <= std::numeric_limits<Long>::max() ? static_cast<Long>(position) : Long{-1});
}

void fn_pg_lo_import(Call& call) {
    ValueRef link_argument;
    Path name;
    LinkPlace place = LinkPlace::first;
    if (vorn_parse_args_flags(ParseFlags::quiet, call, "rs", link_argument, name) != Status::ok) {
        place = LinkPlace::absent;
        if (vorn_parse_args_flags(ParseFlags::quiet, call, "s", name) != Status::ok) {
            place = LinkPlace::last;
            if (vorn_parse_args_flags(ParseFlags::quiet, call, "sr", name, link_argument) != Status::ok)
                return call.wrong_arg_count();
            note_old_order(call);
        }
    }
    const std::optional<Path> file = admitted_file(name);
    if (!file) return call.returns(false);
    const Resource<PgsqlLink> link = link_in_place(call, place);
    if (!link) return;
    const Oid oid = lo_import(link->handle(), file->c_str());
    call.returns(oid == InvalidOid ? Value(false) : oid_value(oid));
}

void fn_pg_lo_export(Call& call) {
    ValueRef link_argument;
    Long number = 0;
    Path name;
    LinkPlace place = LinkPlace::first;
    if (vorn_parse_args_flags(ParseFlags::quiet, call, "rls", link_argument, number, name) != Status::ok) {
        place = LinkPlace::absent;
        if (vorn_parse_args_flags(ParseFlags::quiet, call, "ls", number, name) != Status::ok) {
            place = LinkPlace::last;
            if (vorn_parse_args_flags(ParseFlags::quiet, call, "lsr", number, name, link_argument) !=
                Status::ok)
                return call.wrong_arg_count();
            note_old_order(call);
        }
    }
    const std::optional<Path> file = admitted_file(name);
    if (!file) return call.returns(false);
    const Resource<PgsqlLink> link = link_in_place(call, place);
    if (link) call.returns(lo_export(link->handle(), oid_of(number), file->c_str()) == 1);
}

}  // namespace kiv
