#include "main/server_api/request_body.h"

#include <algorithm>
#include <array>

#include "engine/core/ascii.h"
#include "engine/executor/execution.h"
#include "main/request/variables.h"
#include "main/server_api/request_state.h"
#include "main/server_api/server_module.h"
#include "main/uploads/multipart_body.h"

namespace kiv {
namespace {

struct PostContentType {
    std::string_view content_type;
    void (*reader)();  // null when the handler reads the body itself
    void (*handler)(std::string_view content_type, Array& target);
};

struct RequestBody {
    const PostContentType* type = nullptr;
    bool taken_from_server = false;
    std::optional<String> recorded;  // only ever a whole body
    size_t replayed = 0;
};

RequestLocal<RequestBody> body;

std::optional<String> read_whole_body() {
    constexpr size_t block_size = 16384;
    const Long limit = core_settings->post_max_size;
    String text;
    for (;;) {
        const size_t length = text.size();
        const std::optional<size_t> count = server_module->read_body(text.extend(block_size));
        if (!count) return std::nullopt;
        text.truncate(length + *count);
        if (std::cmp_greater(text.size(), limit)) {
            vorn_report_error(Level::warning,
                              "Actual POST length does not match Content-Length, and exceeds %d bytes",
                              limit);
            return std::nullopt;
        }
        if (*count == 0) return text;
    }
}

void kiv_post_read_body() {
    if (body->taken_from_server || !kiv_post_check_content_length()) return;
    body->taken_from_server = true;
    body->recorded = read_whole_body();
}

void kiv_post_read_raw() {
    kiv_post_read_body();
    if (body->recorded) vorn_global_symbol_table().set("HTTP_RAW_POST_DATA", *body->recorded);
}

void kiv_post_form_handler(std::string_view /*content_type*/, Array& target) {
    if (body->recorded) kiv_parse_form_body(*body->recorded, VariableTarget::of_request(&target));
}

constexpr std::array<PostContentType, 2> post_content_types{{
    {"application/x-www-form-urlencoded", kiv_post_read_body, kiv_post_form_handler},
    {"multipart/form-data", nullptr, kiv_multipart_body_handler},
}};

const PostContentType* find_type(std::string_view content_type) {
    const std::string_view name = content_type.substr(0, content_type.find_first_of(" ,;"));
    for (const PostContentType& type : post_content_types) {
        if (ascii::equal_nocase(type.content_type, name)) return &type;
    }
    return nullptr;
}

}  // namespace

void kiv_post_activate() {
    const RequestInfo& info = request_state->info;
    if (!info.is_post()) return;
    const bool wants_raw = core_settings->always_populate_raw_post_data;
    if (info.content_type) {
        body->type = find_type(*info.content_type);
        const auto reader = body->type != nullptr ? body->type->reader : kiv_post_read_raw;
        if (reader != nullptr) reader();
    } else if (!wants_raw) {
        vorn_report_error(Level::warning, "No content-type in POST request");
    }
    if (wants_raw) kiv_post_read_raw();
}

void kiv_post_handler_run(Array& target) {
    if (body->type == nullptr) return;
    body->type->handler(*request_state->info.content_type, target);
    body->recorded.reset();
}

bool kiv_post_check_content_length() {
    const Long length = request_state->info.content_length;
    const Long limit = core_settings->post_max_size;
    if (length <= limit) return true;
    vorn_report_error(Level::warning, "POST Content-Length of %d bytes exceeds the limit of %d bytes", length,
                      limit);
    return false;
}

std::optional<size_t> kiv_post_read_block(std::span<char> buffer) {
    if (!body->taken_from_server) return server_module->read_body(buffer);
    if (!body->recorded) return std::nullopt;
    const size_t count = body->recorded->view().copy(buffer.data(), buffer.size(), body->replayed);
    body->replayed += count;
    return count;
}

}  // namespace kiv
