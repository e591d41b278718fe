// The status of files, and the cache of the last one that was read.
#pragma once

namespace kiv {

// Only unlink, chdir and clearstatcache do this. After any other change scripts see the old status.
void kiv_stat_cache_clear();

}  // namespace kiv
