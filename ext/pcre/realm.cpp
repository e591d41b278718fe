#include "ext/pcre/realm.h"

#include "engine/value/number_text.h"
#include "ext/pcre/replace.h"

namespace kiv {

// A replacement always adds the tag, so a result as long as the value replaced nothing.
String kiv_pcre_tag_realms(const String& challenge, std::int64_t uid) {
    String tag;
    append_decimal(tag, uid);
    String quoted = kiv_preg_replace_string("/realm\\s*=\\s*\"(.*?)\"/i", challenge,
                                            String::concat({"realm=\"\\1-", tag, "\""}))
                        .value_or(challenge);
    if (quoted.size() != challenge.size()) return quoted;
    return kiv_preg_replace_string("/realm\\s*=\\s*([^\\s]+)(.*)/i", challenge,
                                   String::concat({"realm=\\1-", tag, "\\2"}))
        .value_or(challenge);
}

}  // namespace kiv
