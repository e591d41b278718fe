// kiv_value and its three siblings: directives of the runtime that are set in Apache's configuration.
#pragma once

#include "server/apache.h"

namespace kiv {

extern const command_rec kiv_apache_commands[];

void* kiv_apache_create_directory_config(apr_pool_t* pool, char* directory);

// Makes a new list, because Apache shares both of these among requests.
void* kiv_apache_merge_directory_config(apr_pool_t* pool, void* outer, void* inner);

// They hold until vorn_ini_deactivate. Unknown names and refused values are ignored.
void kiv_apache_apply_settings(const request_rec& request);

}  // namespace kiv
