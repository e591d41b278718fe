// Opening, closing, positioning and locking streams.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "engine/module/constants.h"
#include "ext/standard/files/functions.h"
#include "ext/standard/files/startup.h"
#include "ext/standard/files/stream_calls.h"
#include "ext/standard/programs/pipe_stream.h"
#include "main/files/file_stream.h"
#include "main/files/temporary_files.h"
#include "platform/error_text.h"

namespace kiv {
namespace {

// What scripts pass to flock: one of three operations in the low bits, and a flag.
enum LockRequest : Long { lock_shared = 1, lock_exclusive = 2, lock_release = 3, lock_without_waiting = 4 };

std::optional<int> system_lock_operation(Long request) {
    constexpr std::array operations{LOCK_SH, LOCK_EX, LOCK_UN};
    const Long operation = request & (lock_without_waiting - 1);
    if (operation == 0) return std::nullopt;
    return operations[operation - lock_shared] | ((request & lock_without_waiting) != 0 ? LOCK_NB : 0);
}

}  // namespace

void kiv_file_startup() {
    vorn_register_long_constants({
        {"SEEK_SET", SEEK_SET},
        {"SEEK_CUR", SEEK_CUR},
        {"SEEK_END", SEEK_END},
        {"LOCK_SH", lock_shared},
        {"LOCK_EX", lock_exclusive},
        {"LOCK_UN", lock_release},
        {"LOCK_NB", lock_without_waiting},
    });
}

void fn_fopen(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const OpenOptions options = OpenOptions::of_script(call.integer_or(2, 0));
    const Path name = call.path(0);
    const String mode = call.string(1);
    OpenedStream opened = kiv_open_with_wrappers(name, mode.up_to_nul(), options);
    if (opened) return call.returns(vorn_resource_add(std::move(opened.stream)));
    if (opened.refused_url) return call.returns(false);
    call.fail(R"(fopen("%s", "%s") - %s)", kiv_url_mask_password(name.shown()).c_str(), mode.c_str(),
              open_error_text(name, opened));
}

void fn_tmpfile(Call& call) {
    if (!call.expect_args(0)) return;
    Descriptor file = open_anonymous_file();
    if (!file) return call.fail("tmpfile(): %s", error_text(errno));
    call.returns(vorn_resource_add(std::make_shared<FileStream>(std::move(file), O_RDWR)));
}

void fn_fclose(Call& call) {
    if (!call.expect_args(1)) return;
    if (vorn_resource_find<PipeStream>(call[0])) {
        return report_unusable_resource(&call[0], DescriptorStream::resource_label);
    }
    const auto stream = call.resource<DescriptorStream>(0);
    if (!stream) return;
    stream.close();
    const bool is_still_held = vorn_resource_get(stream.id()) != nullptr;
    call.returns(is_still_held || stream->finish_writing());
}

void fn_rewind(Call& call) {
    if (!call.expect_args(1)) return;
    const auto file = call.resource<FileStream>(0);
    if (!file) return;
    file->rewind();
    call.returns(true);
}

void fn_ftell(Call& call) {
    if (!call.expect_args(1)) return;
    const auto file = call.resource<FileStream>(0);
    if (!file) return;
    const std::optional<std::int64_t> position = file->position();
    call.returns(position && fits_long(*position) ? Value(*position) : Value(false));
}

void fn_fseek(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const auto file = call.resource<FileStream>(0);
    if (!file) return;
    const Long offset = call.integer(1);
    call.returns(file->seek(offset, call.integer_or(2, SEEK_SET)) ? 0 : -1);
}

void fn_set_file_buffer(Call& call) {
    if (!call.expect_args(2)) return;
    const auto file = call.resource<FileStream>(0);
    if (!file) return;
    const Long size = call.integer(1);
    call.returns(size >= 0 && file->set_buffer_size(size) ? 0 : -1);
}

// The third argument is accepted and never written.
void fn_flock(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const auto stream = call.resource<DescriptorStream>(0);
    if (!stream) return;
    const std::optional<int> operation = system_lock_operation(call.integer(1));
    if (!operation) return call.fail("Illegal operation argument");
    // What was written under a lock must be in the file before the next holder looks.
    if (const auto file = vorn_resource_find<FileStream>(stream.id())) file->synchronize();
    call.returns(flock(stream->descriptor(), *operation) == 0);
}

void fn_ftruncate(Call& call) {
    if (!call.expect_args(2)) return;
    const auto stream = call.resource<DescriptorStream>(0);
    if (!stream) return;
    const auto file = vorn_resource_find<FileStream>(stream.id());
    if (!file) return call.fail("can't truncate sockets!");
    file->synchronize();
    call.returns(ftruncate(file->descriptor(), call.integer(1)) == 0 ? 1 : 0);
}

}  // namespace kiv
