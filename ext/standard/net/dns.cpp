// Looking up hosts, and asking the name servers for records.
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <resolv.h>

#include <array>
#include <vector>

#include "engine/core/ascii.h"
#include "engine/module/call.h"
#include "ext/standard/net/functions.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

struct RecordType {
    std::string_view name;
    ns_type number;
};

constexpr RecordType record_types[] = {
    {"A", ns_t_a},     {"NS", ns_t_ns},   {"MX", ns_t_mx},       {"PTR", ns_t_ptr},
    {"ANY", ns_t_any}, {"SOA", ns_t_soa}, {"CNAME", ns_t_cname},
};

// As dotted quads, in the order of the host database.
std::vector<String> addresses_of(const String& name) {
    std::vector<String> addresses;
    const hostent* host = holds_nul(name) ? nullptr : gethostbyname(name.c_str());
    if (host == nullptr) return addresses;
    for (char** entry = host->h_addr_list; *entry != nullptr; ++entry) {
        in_addr address{};
        std::memcpy(&address, *entry, sizeof address);
        addresses.emplace_back(inet_ntoa(address));
    }
    return addresses;
}

using Message = std::vector<unsigned char>;

std::optional<Message> kiv_res_search(const String& name, ns_type type) {
    constexpr int longest_answer = 8192;
    if (holds_nul(name)) return std::nullopt;
    Message answer(longest_answer);
    const int length = res_search(name.c_str(), ns_c_in, type, answer.data(), longest_answer);
    if (length < 0) return std::nullopt;
    answer.resize(std::min(length, longest_answer));
    return answer;
}

// Once a read has failed, the reader is at the end and gives only zeros and empty names.
class MessageReader {
public:
    explicit MessageReader(const Message& message)
        : start_(message.data()), position_(start_), end_(start_ + message.size()) {}

    bool at_end() const { return position_ == end_; }
    bool failed() const { return failed_; }

    bool skip(int count) {
        failed_ = failed_ || count < 0 || count > end_ - position_;
        position_ = failed_ ? end_ : position_ + count;
        return !failed_;
    }

    void skip_name() { skip(dn_skipname(position_, end_)); }

    int read_number() { return skip(NS_INT16SZ) ? position_[-2] << 8 | position_[-1] : 0; }

    String read_name() {
        std::array<char, NS_MAXCDNAME + 1> name{};
        return skip(dn_expand(start_, end_, position_, name.data(), NS_MAXCDNAME)) ? name.data() : "";
    }

private:
    const unsigned char* start_;
    const unsigned char* position_;
    const unsigned char* end_;
    bool failed_ = false;
};

// Calls `take(host, preference)` for each MX record. False when the answer turns out to be malformed.
template <class Take>
bool read_mail_exchangers(const Message& answer, Take take) {
    MessageReader reader(answer);
    reader.skip(2 * NS_INT16SZ);  // the id and the flags
    int questions = reader.read_number();
    int records = reader.read_number();
    reader.skip(2 * NS_INT16SZ);  // the counts of the other sections
    while (questions-- > 0) {
        reader.skip_name();
        reader.skip(NS_QFIXEDSZ);
    }
    while (records-- > 0 && !reader.at_end()) {
        reader.skip_name();
        const int type = reader.read_number();
        reader.skip(NS_INT16SZ + NS_INT32SZ);  // the class and the time to live
        const int data_length = reader.read_number();
        if (type != ns_t_mx) {
            reader.skip(data_length);
            continue;
        }
        const int preference = reader.read_number();
        const String host = reader.read_name();
        if (!reader.failed()) take(host, preference);
    }
    return !reader.failed();
}

}  // namespace

void fn_gethostbyaddr(Call& call) {
    if (!call.expect_args(1)) return;
    const String text = call.string(0);
    // The broadcast address cannot be told from a malformed one.
    const in_addr_t address = holds_nul(text) ? INADDR_NONE : inet_addr(text.c_str());
    if (address == INADDR_NONE) return call.fail("Address is not in a.b.c.d form");
    const hostent* host = gethostbyaddr(&address, sizeof address, AF_INET);
    const bool is_named = host != nullptr && host->h_name != nullptr && *host->h_name != '\0';
    call.returns(is_named ? String(host->h_name) : text);
}

void fn_gethostbyname(Call& call) {
    if (!call.expect_args(1)) return;
    const String name = call.string(0);
    const std::vector<String> addresses = addresses_of(name);
    call.returns(addresses.empty() ? name : addresses.front());
}

void fn_gethostbynamel(Call& call) {
    if (!call.expect_args(1)) return;
    Array list;
    for (const String& address : addresses_of(call.string(0))) list.append(address);
    call.returns(list.empty() ? Value(false) : Value(std::move(list)));
}

void fn_checkdnsrr(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const String host = call.string(0);
    const String type = call.string_or(1, "MX");
    for (const auto& [name, number] : record_types) {
        if (ascii::equal_nocase(name, type)) return call.returns(kiv_res_search(host, number).has_value());
    }
    call.fail("Type '%s' not supported", type.c_str());
}

void fn_getmxrr(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const String domain = call.string(0);
    call.writable(1) = Array();
    if (call.has(2)) call.writable(2) = Array();
    const auto store = [&](const String& host, int preference) {
        call.writable(1).table().append(host);
        if (call.has(2)) call.writable(2).table().append(preference);
    };
    const std::optional<Message> answer = kiv_res_search(domain, ns_t_mx);
    call.returns(answer && read_mail_exchangers(*answer, store));
}

}  // namespace kiv
