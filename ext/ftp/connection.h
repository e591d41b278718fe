// The FTP client behind an "FTP Buffer" resource.
#pragma once

#include <functional>
#include <memory>

#include "ext/standard/net/ftp_control_channel.h"
#include "main/files/stream.h"

namespace kiv {

// Scripts see these numbers.
enum class TransferType : Long { ascii = 0, image = 1 };

// Only `open` reports; after any other failure `reply_text` has the server's last word. An operation with an
// argument that holds CR, LF or NUL sends nothing. The connection ends without QUIT.
class FtpConnection final : public ResourceObject {
public:
    static constexpr const char* resource_label = "FTP Buffer";

    // Null unless the server greets with 220.
    static std::shared_ptr<FtpConnection> open(std::string_view host, std::uint16_t port, Long timeout_sec);

    FtpConnection(FtpControlChannel control, in_addr own_host, in_addr server_host)
        : control_(std::move(control)), own_host_(own_host), server_host_(server_host) {}

    const char* type_name() const override { return resource_label; }

    const char* reply_text() const { return control_.reply().text.c_str(); }
    Long timeout_sec() const {
        return static_cast<Long>(std::chrono::duration_cast<std::chrono::seconds>(*control_.timeout).count());
    }
    void set_timeout_sec(Long seconds) { control_.timeout = std::chrono::seconds(seconds); }

    // connection.cpp
    bool log_in(std::string_view user, std::string_view password);
    std::optional<String> system_type();
    std::optional<String> working_directory();
    bool change_directory(std::string_view directory);
    bool change_to_parent();
    std::optional<String> make_directory(std::string_view directory);
    bool remove_directory(std::string_view directory);
    bool remove_file(std::string_view path);
    bool rename(std::string_view from, std::string_view to);
    bool execute(std::string_view command);
    bool site(std::string_view command);
    std::optional<Long> size(std::string_view path);
    std::optional<Long> modification_time(std::string_view path);

    // transfers.cpp
    bool set_passive(bool on);
    std::optional<Array> list_names(std::string_view path) { return list("NLST", path); }
    std::optional<Array> list_details(std::string_view path) { return list("LIST", path); }
    bool retrieve(std::string_view path, Stream& destination, TransferType type);
    bool store(std::string_view path, Stream& source, TransferType type);

private:
    // Gets the data socket, and tells whether all bytes were moved.
    using DataMover = std::function<bool(int socket)>;

    bool set_type(TransferType type);
    Descriptor connect_for_data();
    Descriptor listen_for_data();
    bool transfer(std::string_view command, std::string_view path, TransferType type,
                  const DataMover& move_data);
    std::optional<Array> list(std::string_view command, std::string_view path);

    FtpControlChannel control_;  // always with a time limit, which bounds the waits of data connections too
    in_addr own_host_;
    in_addr server_host_;  // the only host that data connections are made with
    std::optional<String> working_directory_;
    std::optional<String> system_type_;
    TransferType type_ = TransferType::ascii;  // what servers start with, so no TYPE is sent for it at first
    bool passive_ = false;
    std::optional<PortHalves> passive_port_;  // good for one transfer
};

// Writes the call's name and the text of errno to standard error, which is the server's log.
void log_failed_call(const char* name);

}  // namespace kiv
