// Scripts see the order of an entry's keys, which differs from one type of entry to another.
#include "ext/xml/outline.h"

#include <algorithm>

namespace kiv {
namespace {

// A carriage return does not count.
bool is_white_space(std::string_view text) {
    // Empty text counts as white space too.
    return text.find_first_not_of(" \t\n") == std::string_view::npos;
}

}  // namespace

void XmlOutline::open_element(const String& name, Array&& attributes) {
    open_names_.push_back(name);
    Array& entry = add_entry(name);
    entry.set(type_key_, open_type_);
    entry.set(level_key_, ++level_);
    if (!attributes.empty()) entry.set(attributes_key_, std::move(attributes));
    // The pointer leads into values, so it must not outlive the next append. It holds because
    // add_text and close_element append only when it is null, and open_element sets it anew.
    childless_ = &entry;
}

void XmlOutline::close_element(const String& name) {
    // In "<a><b/></a>" the entry of b turns from "open" to "complete", while a, which has a child,
    // gets a second entry, "close".
    if (childless_ != nullptr) {
        std::exchange(childless_, nullptr)->set(type_key_, complete_type_);
    } else {
        Array& entry = add_entry(name);
        entry.set(type_key_, close_type_);
        entry.set(level_key_, level_);
    }
    // No name is left when an earlier xml_parse opened the element.
    if (!open_names_.empty()) open_names_.pop_back();
    --level_;
}

void XmlOutline::add_text(const String& text) {
    if (options_.skips_white_space && is_white_space(text)) return;
    if (childless_ == nullptr) {
        // Text after a child belongs to the element still open around it, so it takes that name.
        Array& entry = add_entry(open_names_.empty() ? String() : open_names_.back());
        entry.set(value_key_, text);
        entry.set(type_key_, cdata_type_);
        entry.set(level_key_, level_);
    } else if (const ValueRef* value = childless_->find(value_key_)) {
        (*value)->edit_string([&](String& so_far) { so_far += text; });
    } else {
        childless_->set(value_key_, text);
    }
}

Array& XmlOutline::add_entry(const String& name) {
    const String tag = name.substr(std::max(options_.skipped_tag_bytes, 0));
    // This has to run before the entry is appended: the size of values is then the position that
    // the entry will get.
    if (wants_index_) {
        const ValueRef* positions = index.find(tag);
        if (positions == nullptr) positions = &index.set(tag, Array());
        (*positions)->table().append(values.size());
    }
    Array& entry = values.append(Array())->table();
    entry.set(tag_key_, tag);
    return entry;
}

}  // namespace kiv
