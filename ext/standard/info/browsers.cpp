#include "ext/standard/info/browsers.h"

#include <fcntl.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/config/config_parser.h"
#include "engine/core/bailout.h"
#include "engine/core/unit_state.h"
#include "engine/module/call.h"
#include "engine/module/classes.h"
#include "engine/module/directives.h"
#include "ext/standard/info/functions.h"
#include "main/files/file_stream.h"
#include "main/request/request_arrays.h"
#include "regex/regex.h"

namespace kiv {
namespace {

constexpr std::string_view default_section = "Default Browser Capability Settings";

// A basic regular expression without anchors. Other special characters keep their meaning.
std::string kiv_browscap_pattern(std::string_view name) {
    std::string pattern;
    for (const char c : name) {
        switch (c) {
            case '*': pattern += ".*"; break;
            case '.': pattern += "\\."; break;
            case '?': pattern += '.'; break;
            default: pattern += c;
        }
    }
    return pattern;
}

// One section of the file.
class Browser {
public:
    explicit Browser(std::string_view name) { set("browser_name_pattern", kiv_browscap_pattern(name)); }

    void set(std::string_view name, std::string_view value) {
        auto property = std::ranges::find(properties_, name, &Property::name);
        if (property == properties_.end()) property = properties_.insert(property, {std::string(name)});
        property->value = value;
    }

    const std::string* parent_name() const {
        const auto property = std::ranges::find(properties_, "parent", &Property::name);
        return property != properties_.end() ? &property->value : nullptr;
    }

    void add_missing_properties(Array& result) const {
        for (const auto& [name, value] : properties_) result.add(name, value);
    }

    // Only a pattern with a "*" is ever tried. It is compiled when it is first needed.
    bool matches(std::string_view agent) {
        if (!examined_) {
            const std::string& pattern = properties_.front().value;
            usable_ = pattern.find('*') != std::string::npos &&
                      regcomp(program_, pattern, reg_nosub) == RegexCode::okay;
            examined_ = true;
        }
        return usable_ && regexec(program_, agent, {}, 0, vorn_poll_interrupt) == RegexCode::okay;
    }

private:
    struct Property {
        std::string name;
        std::string value = {};
    };

    std::vector<Property> properties_;  // the pattern comes first
    RegexProgram program_;
    bool examined_ = false;
    bool usable_ = false;
};

ProcessLocal<Registry<Browser>> browsers;

const Browser* find_browser(const String& agent) {
    if (const Browser* exact = browsers->find(agent)) return exact;
    const std::string_view text = agent.up_to_nul();
    for (auto& [name, browser] : *browsers) {
        vorn_poll_interrupt();
        if (browser.matches(text)) return &browser;
    }
    return browsers->find(default_section);
}

// The file may lead from parent to parent in a circle.
Array inherited_properties(const Browser* browser) {
    Array properties;
    std::unordered_set<const Browser*> visited;
    while (browser != nullptr && visited.insert(browser).second) {
        browser->add_missing_properties(properties);
        const std::string* parent = browser->parent_name();
        browser = parent != nullptr ? browsers->find(*parent) : nullptr;
    }
    return properties;
}

std::optional<String> agent_of_request() {
    const ValueRef& server = kiv_request_array(RequestArray::server);
    const ValueRef* agent = server && server->is_array() ? server->table().find("HTTP_USER_AGENT") : nullptr;
    if (agent == nullptr) return std::nullopt;
    return ValueRef(*agent)->to_string();
}

}  // namespace

void kiv_browscap_startup() {
    const IniValue name = vorn_ini_get_string("browscap");
    if (!name) return;
    const Path path(*name);
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return vorn_report_error(Level::core_warning, "Cannot open '%s' for reading", path.shown());

    Browser* current = nullptr;
    const auto kiv_browscap_entry = [&](ConfigItem kind, const String& key,
                                        const std::optional<String>& value, Long /*line*/) {
        if (kind == ConfigItem::section) {
            current = &browsers->set(key, Browser(key));
        } else if (current != nullptr) {
            current->set(vorn_lowercase_bytes(key), value.value_or(String()));
        }
    };
    vorn_config_parse_file(*name, FileStream(std::move(file), O_RDONLY).read_rest(),
                           ConfigErrors::to_standard_error, kiv_browscap_entry);
}

void fn_get_browser(Call& call) {
    if (!vorn_ini_get_string("browscap")) return call.returns(false);
    if (!call.expect_args(0, 1)) return;
    const std::optional<String> agent = call.has(0) ? call.string(0) : agent_of_request();
    if (!agent) return call.fail("HTTP_USER_AGENT variable is not set, cannot determine user agent name");
    const Browser* browser = find_browser(*agent);
    call.returns(browser != nullptr ? vorn_init_object(inherited_properties(browser)) : Value(false));
}

}  // namespace kiv
