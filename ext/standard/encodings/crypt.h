// Password hashing.
#pragma once

namespace kiv {

void kiv_crypt_startup();

}  // namespace kiv
