// The two arrays in which xml_parse_into_struct describes a document. Scripts get them only when they are
// complete, so no handler can pull an entry from under the parser.
#pragma once

#include <vector>

#include "engine/value/value.h"

namespace kiv {

struct OutlineOptions {
    Long skipped_tag_bytes = 0;
    bool skips_white_space = false;
};

class XmlOutline {
public:
    // A handler may change the options while the document is parsed.
    XmlOutline(const OutlineOptions& options, bool wants_index)
        : options_(options), wants_index_(wants_index) {}

    void open_element(const String& name, Array&& attributes);
    void close_element(const String& name);

    // Text comes in pieces. After a child element each piece is an entry of its own.
    void add_text(const String& text);

    Array values;  // an entry for each tag and piece of text
    Array index;   // by tag, the positions of its entries

private:
    Array& add_entry(const String& name);

    const OutlineOptions& options_;
    bool wants_index_;
    std::vector<String> open_names_;
    Long level_ = 0;              // below 0 when elements close that an earlier xml_parse opened
    Array* childless_ = nullptr;  // the entry of the last tag, if that was a start tag

    // Shared by all entries.
    const String tag_key_ = "tag";
    const String type_key_ = "type";
    const String level_key_ = "level";
    const String value_key_ = "value";
    const String attributes_key_ = "attributes";
    const String open_type_ = "open";
    const String complete_type_ = "complete";
    const String close_type_ = "close";
    const String cdata_type_ = "cdata";
};

}  // namespace kiv
