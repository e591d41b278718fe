// The variables that the fields and the uploads of one multipart body become.
#include "main/uploads/form_variables.h"

#include "main/request/variables.h"
#include "main/slashes.h"

namespace kiv {
namespace {

// From the first '[' on.
std::string_view index_part(std::string_view name) {
    // A name without '[' gives an empty view at its end, not an error.
    return name.substr(std::min(name.find('['), name.size()));
}

// Takes one "[..]" from the front, or nothing.
std::string_view take_index(std::string_view& indexes) {
    // When no ']' follows, find gives npos, and adding 1 wraps it to 0. So "[abc" yields nothing
    // and stays in `indexes`.
    const std::string_view index = indexes.substr(0, indexes.starts_with('[') ? indexes.find(']') + 1 : 0);
    indexes.remove_prefix(index.size());
    return index;
}

// The same text for all names that are registered as the same variable or element.
std::string canonical_name(std::string_view name) {
    std::string canonical(kiv_variable_base_name(name).view());
    std::string_view indexes = index_part(name);
    // Stops at the first text that is no complete index, so "a[1]x[2]" gives the same result as
    // "a[1]".
    for (std::string_view index = take_index(indexes); !index.empty(); index = take_index(indexes)) {
        // Matches exactly one blank between the brackets: "a[ ]" and "a[]" must compare equal.
        const bool is_blank = index.size() == 3 && index.find_first_of(" \t\r\n") == 1;
        canonical += is_blank ? "[]" : index;
    }
    return canonical;
}

// A lone leading backslash stays.
std::string_view without_directories(std::string_view file_name) {
    // Without a backslash, rfind gives npos and the prefix to remove is npos + 1 = 0 bytes.
    // "C:\pics\me.png" becomes "me.png", while "\me.png" stays whole. The slash below works the
    // same way.
    const size_t backslash = file_name.rfind('\\');
    if (backslash != 0) file_name.remove_prefix(backslash + 1);
    return file_name.substr(file_name.rfind('/') + 1);
}

// Only for texts that the client chose. The temporary name is registered without this quoting.
Value client_text(std::string_view text) {
    return core_settings->magic_quotes_gpc ? kiv_add_slashes(text) : String(text);
}

}  // namespace

// The name is good if nothing is left after its indexes: "photo[1][2]" passes, while "photo[1]x"
// and "photo[1" do not.
bool is_upload_field_name(std::string_view name) {
    std::string_view indexes = index_part(name);
    while (!take_index(indexes).empty()) {
    }
    return indexes.empty();
}

// Stores the canonical form, and the test below must look up the same form, or another spelling of
// the name would get past it.
void FormVariables::kiv_upload_name_protect(std::string_view name) {
    protected_names_.insert(canonical_name(name));
}

bool FormVariables::kiv_upload_name_is_protected(std::string_view name) const {
    return !protected_names_.empty() && protected_names_.contains(canonical_name(name));
}

void FormVariables::add_field(std::string_view name, String value) {
    // The field is dropped without a warning.
    if (kiv_upload_name_is_protected(name)) return;
    kiv_variable_register_text(name, std::move(value), VariableTarget::of_request(&post_));
}

// The field "photo[2]" gives $photo_name[2] and $_FILES["photo"]["name"][2], and so on.
void FormVariables::add_upload(const Upload& upload) {
    const std::string_view name = upload.field_name;
    const std::string_view indexes = index_part(name);
    const std::string_view base = name.substr(0, name.size() - indexes.size());
    const VariableTarget globals = VariableTarget::of_request(nullptr);

    // The detail goes between the base and the indexes, and this step does not consult the
    // protected names.
    const auto add_entry = [&](std::string_view detail, Value value) {
        kiv_variable_register_value(String::concat({base, "[", detail, "]", indexes}), std::move(value),
                                    {&files_});
    };
    const auto add_global_and_entry = [&](std::string_view detail, Value value) {
        const String global = String::concat({base, "_", detail, indexes});
        // An earlier upload whose field was "x_name" has put its temporary name there, so a later
        // upload "x" must not overwrite it. The value is copied because the entry below still
        // needs it.
        if (!kiv_upload_name_is_protected(global)) kiv_variable_register_value(global, value.copy(), globals);
        add_entry(detail, std::move(value));
    };

    add_global_and_entry("name", client_text(without_directories(upload.client_file_name)));
    add_global_and_entry("type", client_text(upload.content_type));
    // From here on, later fields of this name are dropped. The temporary name itself is registered
    // directly, without the test.
    kiv_upload_name_protect(name);
    kiv_variable_register_value(name, upload.temporary_name, globals);
    kiv_upload_name_protect(String::concat({base, "[tmp_name]", indexes}));
    add_entry("tmp_name", upload.temporary_name);
    // The error has an entry only, with no global variable beside it.
    add_entry("error", static_cast<Long>(upload.error));
    add_global_and_entry("size", upload.size);
}

}  // namespace kiv
