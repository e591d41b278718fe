// The script functions of the ftp module. Each performs one operation of an FtpConnection.
#include "ext/ftp/module.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/core/bailout.h"
#include "engine/module/constants.h"
#include "engine/module/parse_args.h"
#include "ext/ftp/connection.h"
#include "ext/standard/programs/pipe_stream.h"
#include "main/files/access.h"
#include "main/files/temporary_files.h"
#include "main/info_tables.h"

namespace kiv {
namespace {

constexpr Long default_timeout_sec = 90;
constexpr Long timeout_option = 0;

// Parses the arguments, of which the first is the connection. Empty after a warning; the result stays null.
template <class... Variables>
Resource<FtpConnection> parse_ftp_args(Call& call,
                                       arguments::Spec<ValueRef, std::type_identity_t<Variables>...> spec,
                                       Variables&... variables) {
    ValueRef handle;
    if (vorn_parse_args<ValueRef, Variables...>(call, spec, handle, variables...) != Status::ok) return {};
    return call.resource<FtpConnection>(0);
}

// An interrupted wait has no word of the server's to tell, and the script ends before the warning.
void fail_with_reply(Call& call, const FtpConnection& ftp) {
    vorn_poll_interrupt();
    call.fail("%s(): %s", call.name(), ftp.reply_text());
}

// What each kind of outcome is to a script. Only the first two warn.
void conclude(Call& call, const FtpConnection& ftp, bool succeeded) {
    if (!succeeded) return fail_with_reply(call, ftp);
    call.returns(true);
}

void conclude(Call& call, const FtpConnection& ftp, const std::optional<String>& text) {
    if (!text) return fail_with_reply(call, ftp);
    call.returns(*text);
}

void conclude(Call& call, const FtpConnection& /*ftp*/, std::optional<Array> listing) {
    call.returns_or_false(std::move(listing));
}

void conclude(Call& call, const FtpConnection& /*ftp*/, std::optional<Long> number) {
    call.returns(number.value_or(-1));
}

template <auto operation>
void fn_without_text(Call& call) {
    if (const auto ftp = parse_ftp_args(call, "r")) conclude(call, *ftp, std::invoke(operation, *ftp));
}

template <auto operation>
void fn_with_text(Call& call) {
    String text;
    if (const auto ftp = parse_ftp_args(call, "rs", text))
        conclude(call, *ftp, std::invoke(operation, *ftp, text));
}

template <auto operation>
void fn_with_two_texts(Call& call) {
    String first;
    String second;
    const auto ftp = parse_ftp_args(call, "rss", first, second);
    if (ftp) conclude(call, *ftp, std::invoke(operation, *ftp, first, second));
}

bool accept_timeout(Call& call, Long seconds) {
    if (seconds <= 0) call.fail("%s(): timeout has to be greater than 0", call.name());
    return seconds > 0;
}

void fn_ftp_connect(Call& call) {
    String host;
    Long port = 0;
    Long timeout = default_timeout_sec;
    if (vorn_parse_args(call, "s|ll", host, port, timeout) != Status::ok || !accept_timeout(call, timeout))
        return;
    auto ftp = FtpConnection::open(host, static_cast<std::uint16_t>(port), timeout);
    call.returns(ftp ? vorn_resource_add(std::move(ftp)) : Value(false));
}

void fn_ftp_close(Call& call) {
    if (const auto ftp = parse_ftp_args(call, "r")) ftp.close();
}

void fn_ftp_pasv(Call& call) {
    bool on = false;
    if (const auto ftp = parse_ftp_args(call, "rb", on)) call.returns(ftp->set_passive(on));
}

// None, and the result false, after a warning.
std::optional<TransferType> transfer_type(Call& call, Long mode) {
    const auto type = static_cast<TransferType>(mode);
    if (type == TransferType::ascii || type == TransferType::image) return type;
    call.fail("%s(): mode must be FTP_ASCII or FTP_BINARY", call.name());
    return std::nullopt;
}

void fail_to_open(Call& call, const Path& name) {
    call.fail("%s(): error opening %s", call.name(), name.shown());
}

// None, and the result false, after a warning.
std::optional<Path> admit_local_file(Call& call, const Path& name, OwnerCheck check) {
    call.returns(false);
    if (!name.refused()) return kiv_admit_path(name, check);
    fail_to_open(call, name);
    return std::nullopt;
}

bool copy_from_start(FileStream& source, FileStream& destination) {
    std::array<char, 16384> block;
    source.rewind();
    while (const size_t count = source.read(block)) {
        if (std::cmp_not_equal(destination.write({block.data(), count}), count)) return false;
    }
    return !source.read_failed() && destination.close();
}

// The local file is touched only once all of the remote one has arrived.
void fn_ftp_get(Call& call) {
    Path local;
    String remote;
    Long mode = 0;
    const auto ftp = parse_ftp_args(call, "rssl", local, remote, mode);
    const auto type = ftp ? transfer_type(call, mode) : std::nullopt;
    const auto admitted = type ? admit_local_file(call, local, OwnerCheck::file_or_directory) : std::nullopt;
    if (!admitted) return;

    Descriptor anonymous = open_anonymous_file();
    if (!anonymous) return call.fail("%s(): error opening tmpfile", call.name());
    FileStream spool(std::move(anonymous), O_RDWR);
    if (!ftp->retrieve(remote, spool, *type)) {
        vorn_poll_interrupt();  // as fail_with_reply does
        return call.fail("ftp_get: %s", ftp->reply_text());
    }

    Descriptor opened = kiv_open_admitted(*admitted, O_WRONLY | O_CREAT | O_TRUNC);
    if (!opened) return fail_to_open(call, local);
    FileStream file(std::move(opened), O_WRONLY);
    if (!copy_from_start(spool, file)) return call.fail("%s(): error writing %s", call.name(), local.shown());
    call.returns(true);
}

void fn_ftp_fget(Call& call) {
    ValueRef handle;
    String remote;
    Long mode = 0;
    const auto ftp = parse_ftp_args(call, "rrsl", handle, remote, mode);
    if (!ftp) return;
    if (vorn_resource_find<PipeStream>(*handle)) {
        return report_unusable_resource(handle.get(), FileStream::resource_label);
    }
    const auto file = call.resource<FileStream>(1);
    const auto type = file ? transfer_type(call, mode) : std::nullopt;
    if (type) conclude(call, *ftp, ftp->retrieve(remote, *file, *type));
}

void fn_ftp_put(Call& call) {
    String remote;
    Path local;
    Long mode = 0;
    const auto ftp = parse_ftp_args(call, "rssl", remote, local, mode);
    const auto type = ftp ? transfer_type(call, mode) : std::nullopt;
    const auto admitted = type ? admit_local_file(call, local, OwnerCheck::existing_file) : std::nullopt;
    if (!admitted) return;

    // A directory would open, and replace the remote file by an empty one.
    Descriptor opened = kiv_open_admitted(*admitted, O_RDONLY);
    struct stat status {};
    if (!opened || fstat(opened.get(), &status) != 0 || S_ISDIR(status.st_mode))
        return fail_to_open(call, local);
    FileStream file(std::move(opened), O_RDONLY);
    conclude(call, *ftp, ftp->store(remote, file, *type));
}

void fn_ftp_fput(Call& call) {
    String remote;
    ValueRef handle;
    Long mode = 0;
    const auto ftp = parse_ftp_args(call, "rsrl", remote, handle, mode);
    if (!ftp) return;
    const auto stream = call.resource<DescriptorStream>(2);
    const auto type = stream ? transfer_type(call, mode) : std::nullopt;
    if (type) conclude(call, *ftp, ftp->store(remote, *stream, *type));
}

bool accept_option(Call& call, Long option) {
    if (option != timeout_option) call.fail("%s(): unknown option '%d'", call.name(), option);
    return option == timeout_option;
}

void fn_ftp_set_option(Call& call) {
    Long option = 0;
    ValueRef value;
    const auto ftp = parse_ftp_args(call, "rlz", option, value);
    if (!ftp || !accept_option(call, option)) return;
    if (!value->is_long()) {
        return call.fail("%s(): option TIMEOUT_SEC expects value of type long, %s given", call.name(),
                         vorn_value_type_name(*value));
    }
    if (!accept_timeout(call, value->as_long())) return;
    ftp->set_timeout_sec(value->as_long());
    call.returns(true);
}

void fn_ftp_get_option(Call& call) {
    Long option = 0;
    const auto ftp = parse_ftp_args(call, "rl", option);
    if (ftp && accept_option(call, option)) call.returns(ftp->timeout_sec());
}

constexpr FunctionEntry functions[] = {
    {"ftp_connect", fn_ftp_connect},
    {"ftp_login", fn_with_two_texts<&FtpConnection::log_in>},
    {"ftp_pwd", fn_without_text<&FtpConnection::working_directory>},
    {"ftp_cdup", fn_without_text<&FtpConnection::change_to_parent>},
    {"ftp_chdir", fn_with_text<&FtpConnection::change_directory>},
    {"ftp_exec", fn_with_text<&FtpConnection::execute>},
    {"ftp_mkdir", fn_with_text<&FtpConnection::make_directory>},
    {"ftp_rmdir", fn_with_text<&FtpConnection::remove_directory>},
    {"ftp_nlist", fn_with_text<&FtpConnection::list_names>},
    {"ftp_rawlist", fn_with_text<&FtpConnection::list_details>},
    {"ftp_systype", fn_without_text<&FtpConnection::system_type>},
    {"ftp_pasv", fn_ftp_pasv},
    {"ftp_get", fn_ftp_get},
    {"ftp_fget", fn_ftp_fget},
    {"ftp_put", fn_ftp_put},
    {"ftp_fput", fn_ftp_fput},
    {"ftp_size", fn_with_text<&FtpConnection::size>},
    {"ftp_mdtm", fn_with_text<&FtpConnection::modification_time>},
    {"ftp_rename", fn_with_two_texts<&FtpConnection::rename>},
    {"ftp_delete", fn_with_text<&FtpConnection::remove_file>},
    {"ftp_site", fn_with_text<&FtpConnection::site>},
    {"ftp_close", fn_ftp_close},
    {"ftp_set_option", fn_ftp_set_option},
    {"ftp_get_option", fn_ftp_get_option},
    {"ftp_quit", fn_ftp_close},
};

Status kiv_ftp_startup(const ModuleEntry& /*module*/) {
    constexpr auto ascii = static_cast<Long>(TransferType::ascii);
    constexpr auto image = static_cast<Long>(TransferType::image);
    vorn_register_long_constants({
        {"FTP_ASCII", ascii},
        {"FTP_TEXT", ascii},
        {"FTP_BINARY", image},
        {"FTP_IMAGE", image},
        {"FTP_TIMEOUT_SEC", timeout_option},
    });
    return Status::ok;
}

void kiv_ftp_info(const ModuleEntry& module) {
    kiv_info_module_section(module, {{"FTP support", "enabled"}});
}

}  // namespace

const ModuleEntry ftp_module{
    .name = "ftp",
    .functions = functions,
    .module_startup = kiv_ftp_startup,
    .info = kiv_ftp_info,
};

}  // namespace kiv
