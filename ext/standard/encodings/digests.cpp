// Checksums of strings and files.
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include "engine/core/bailout.h"
#include "engine/module/parse_args.h"
#include "ext/standard/encodings/functions.h"
#include "ext/standard/encodings/md5.h"
#include "main/files/access.h"

namespace kiv {
namespace {

std::optional<String> digest_of_file(const Descriptor& file) {
    Md5Context context;
    std::array<char, 16384> block;
    for (;;) {
        vorn_poll_interrupt();
        const ssize_t count = read_some(file.get(), block);
        if (count < 0) return std::nullopt;
        if (count == 0) return context.finish();
        context.update({block.data(), static_cast<size_t>(count)});
    }
}

bool is_directory(const Descriptor& file) {
    struct stat status {};
    return fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void fn_md5(Call& call) {
    if (call.expect_args(1)) call.returns(kiv_md5(call.string(0)));
}

void fn_md5_file(Call& call) {
    if (!call.expect_args(1)) return;
    const std::optional<Path> admitted = kiv_admit_path(call.path(0), OwnerCheck::file_or_directory);
    if (!admitted) return call.returns(false);
    const Descriptor file = kiv_open_admitted(*admitted, O_RDONLY);
    if (!file || is_directory(file)) return call.fail("md5_file(): Unable to open file");
    call.returns_or_false(digest_of_file(file));
}

void fn_crc32(Call& call) {
    String bytes;
    if (vorn_parse_args(call, "s", bytes) != Status::ok) return;
    call.returns(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace kiv
