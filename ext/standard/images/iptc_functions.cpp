// iptcparse and iptcembed: reading the datasets of an IPTC block, and putting one into a JPEG file.
#include <fcntl.h>

#include "engine/module/call.h"
#include "engine/value/number_text.h"
#include "ext/standard/images/functions.h"
#include "ext/standard/images/iptc.h"
#include "main/files/access.h"
#include "main/files/file_stream.h"
#include "main/files/open.h"

namespace kiv {
namespace {

// "2#005": the record number, then the dataset number in three digits.
String dataset_key(const IptcDataset& dataset) {
    constexpr size_t number_digits = 3;
    String key = long_to_text(dataset.record);
    key += '#';
    const String number = long_to_text(dataset.number);
    key.append(number_digits - number.size(), '0');
    key += number;
    return key;
}

}  // namespace

// Each key holds the data of all its datasets, in the order met.
void fn_iptcparse(Call& call) {
    if (!call.expect_args(1)) return;
    const String block = call.string(0);
    const std::vector<IptcDataset> datasets = kiv_iptc_datasets(block);
    if (datasets.empty()) return call.returns(false);
    Array result;
    for (const IptcDataset& dataset : datasets) {
        const String key = dataset_key(dataset);
        const ValueRef* list = result.find(key);
        if (list == nullptr) list = &result.set(key, Array());
        (*list)->table().append(String(dataset.data));
    }
    call.returns(std::move(result));
}

// Spool 0 returns the new file, 1 also sends it to the response, and any greater number only sends it. A
// negative one sends nothing and returns true for a JPEG file.
void fn_iptcembed(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const String iptc = call.string(0);  // owned, since output handlers run while it is copied
    const Path name = call.path(1);
    const Long spool = call.integer_or(2, 0);
    if (iptc.size() > iptc_embed_limit) {
        return call.fail("%s: IPTC data of %zu bytes does not fit in one APP13 segment", call.name(),
                         iptc.size());
    }

    const std::optional<Path> admitted = kiv_admit_path(name, OwnerCheck::existing_file);
    if (!admitted) return call.returns(false);
    Descriptor opened = kiv_open_admitted(*admitted, O_RDONLY);
    if (!opened) return call.fail("Unable to open %s", kiv_url_mask_password(name.shown()).c_str());
    FileStream file(std::move(opened), O_RDONLY);

    String copy;
    const EmbedOutput output{.copy = spool == 0 || spool == 1 ? &copy : nullptr, .to_response = spool > 0};
    if (!kiv_iptc_embed(file, iptc, output)) return call.returns(false);
    if (output.copy != nullptr) return call.returns(std::move(copy));
    call.returns(true);
}

}  // namespace kiv
