// The variables that the fields and the uploads of one multipart body become.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "engine/value/value.h"

namespace kiv {

// Scripts see the numbers.
enum class UploadError : Long { none, above_configured_limit, above_form_limit, not_written, no_file };

struct Upload {
    std::string field_name;
    std::string client_file_name;
    std::string content_type;
    std::string temporary_name;
    UploadError error = UploadError::none;
    Long size = 0;
};

// Only "base" and "base[..][..]" will do: a stray bracket could put the client's text in the place of a
// temporary name.
bool is_upload_field_name(std::string_view name);

class FormVariables {
public:
    FormVariables(Array& post, Array& files) : post_(post), files_(files) {}

    void add_field(std::string_view name, String value);
    void add_upload(const Upload& upload);

private:
    void kiv_upload_name_protect(std::string_view name);
    bool kiv_upload_name_is_protected(std::string_view name) const;

    Array& post_;
    Array& files_;
    std::set<std::string> protected_names_;  // hold temporary names, which no later part may replace
};

}  // namespace kiv
