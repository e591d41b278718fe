// The information page and the credits page.
#pragma once

#include "engine/core/types.h"

namespace kiv {

// Both pages take a set of bits, one for each section.
inline constexpr Long all_sections = -1;

enum InfoSection : Long {
    info_general = 1,
    info_credits = 2,
    info_configuration = 4,
    info_modules = 8,
    info_environment = 16,
    info_variables = 32,
    info_license = 64,
};

enum CreditsSection : Long {
    credits_group = 1,
    credits_general = 2,
    credits_sapi = 4,
    credits_modules = 8,
    credits_docs = 16,
    credits_full_page = 32,
    credits_qa = 64,
    credits_web_site = 128,  // scripts have no constant for it
};

void kiv_print_info(Long sections);
void kiv_print_credits(Long sections);

void kiv_info_print_style();

void kiv_info_startup();

}  // namespace kiv
