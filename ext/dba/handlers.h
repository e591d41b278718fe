// What a database file's format offers the dba functions, and the table of formats by name.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "engine/value/string.h"
#include "platform/path.h"

namespace kiv {

// The open modes, by the first letter of the mode text.
enum class DbaMode { read, write, create_new, create };

// One open file. It lives in process memory, since a persistent one outlives the request that opened it; what
// it gives back is a copy in request memory. Keys and values are any bytes, the empty string included.
class DbaFile {
public:
    DbaFile() = default;
    DbaFile(const DbaFile&) = delete;
    DbaFile& operator=(const DbaFile&) = delete;
    virtual ~DbaFile() = default;

    enum class Store { insert, replace };

    virtual std::optional<String> fetch(std::string_view key) = 0;
    // False for an insert of a key that is present, as for any other failure.
    virtual bool store(std::string_view key, std::string_view value, Store how) = 0;
    virtual bool exists(std::string_view key) = 0;
    virtual bool remove(std::string_view key) = 0;

    // The walk over the keys: first_key restarts it, and next_key gives none once it is past the last key,
    // and then until first_key restarts it.
    virtual std::optional<String> first_key() = 0;
    virtual std::optional<String> next_key() = 0;

    virtual bool optimize() = 0;
    virtual bool sync() = 0;
};

// What dba_open asked for. `arguments` are those after the handler's name, for the handler to read.
struct DbaOpening {
    const Path& file;
    DbaMode mode;
    std::span<const String> arguments;
};

struct DbaHandler {
    std::string_view name;
    // None when the file cannot be opened.
    std::unique_ptr<DbaFile> (*open)(const DbaOpening& opening);
};

// Matched ignoring case, in ASCII only.
const DbaHandler* dba_find_handler(std::string_view name);

std::span<const DbaHandler> dba_handlers();

}  // namespace kiv
