// The ordinary links of one kind that are open in the process, which a database module adds to its persistent
// ones (vorn_persistent_count) for max_links and for its information page:
//
//     class MysqlLink final : public ResourceObject { ... OpenLink<MysqlLink> counted_; };
//     MysqlLink::MysqlLink(..., bool persistent) : counted_(!persistent) {}
//     ... OpenLink<MysqlLink>::count() ...
//
// A link counts while it holds a counting OpenLink, and stops when that goes or is replaced by an empty one.
// A persistent link holds an empty one, since the pool counts it. Every counted link belongs to the running
// request, as an ordinary link never outlives it.
#pragma once

#include <utility>

#include "engine/core/types.h"
#include "engine/core/unit_state.h"

namespace kiv {

template <class Link>
class OpenLink {
public:
    OpenLink() = default;
    explicit OpenLink(bool counts) : counts_(counts) {
        if (counts_) ++*count_;
    }
    OpenLink(OpenLink&& other) noexcept : counts_(std::exchange(other.counts_, false)) {}
    OpenLink& operator=(OpenLink other) noexcept {
        std::swap(counts_, other.counts_);
        return *this;
    }
    ~OpenLink() {
        if (counts_) --*count_;
    }

    static Long count() { return *count_; }

private:
    // Process state, so that the links that the request's end closes can still count themselves out.
    static inline ProcessLocal<Long> count_;
    bool counts_ = false;
};

// Whether a count has reached its limit (max_links, max_persistent): -1 is none, and any other limit is
// reached once the count is at it, so that one below -1 refuses every link.
constexpr bool vorn_link_limit_reached(Long count, Long limit) {
    return limit != -1 && count >= limit;
}

}  // namespace kiv
