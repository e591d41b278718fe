#include "main/server_api/realm.h"

#include "engine/value/number_text.h"
#include "main/runtime.h"

namespace kiv {

String kiv_tag_realm(std::string_view challenge, std::int64_t uid) {
    if (vorn_lowercase_bytes(challenge).view().find("realm") == std::string_view::npos) {
        String tagged = String::concat({challenge, " realm=\""});
        append_decimal(tagged, uid);
        return tagged += "\"";
    }
    const auto tag_realms = runtime_hooks->tag_realms;
    return tag_realms ? tag_realms(challenge, uid) : String(challenge);
}

}  // namespace kiv
