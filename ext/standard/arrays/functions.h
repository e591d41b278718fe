// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// callbacks.cpp
void fn_array_walk(Call& call);
void fn_array_reduce(Call& call);
void fn_array_filter(Call& call);
void fn_array_map(Call& call);

// chance.cpp
void fn_shuffle(Call& call);
void fn_array_rand(Call& call);

// counting.cpp
void fn_count(Call& call);
void fn_array_sum(Call& call);
void fn_min(Call& call);
void fn_max(Call& call);

// cursor.cpp
void fn_end(Call& call);
void fn_prev(Call& call);
void fn_next(Call& call);
void fn_reset(Call& call);
void fn_current(Call& call);
void fn_key(Call& call);

// filling.cpp
void fn_array_fill(Call& call);
void fn_array_pad(Call& call);
void fn_range(Call& call);

// merging.cpp
void fn_array_merge(Call& call);
void fn_array_merge_recursive(Call& call);

// multisort.cpp
void fn_array_multisort(Call& call);

// reshaping.cpp
void fn_array_values(Call& call);
void fn_array_reverse(Call& call);
void fn_array_chunk(Call& call);
void fn_array_flip(Call& call);
void fn_array_count_values(Call& call);
void fn_array_change_key_case(Call& call);

// searching.cpp
void fn_in_array(Call& call);
void fn_array_search(Call& call);
void fn_array_keys(Call& call);
void fn_array_key_exists(Call& call);

// sets.cpp
void fn_array_unique(Call& call);
void fn_array_intersect(Call& call);
void fn_array_diff(Call& call);

// sorting.cpp
void fn_sort(Call& call);
void fn_rsort(Call& call);
void fn_asort(Call& call);
void fn_arsort(Call& call);
void fn_ksort(Call& call);
void fn_krsort(Call& call);
void fn_usort(Call& call);
void fn_uasort(Call& call);
void fn_uksort(Call& call);
void fn_natsort(Call& call);
void fn_natcasesort(Call& call);

// splicing.cpp
void fn_array_push(Call& call);
void fn_array_unshift(Call& call);
void fn_array_pop(Call& call);
void fn_array_shift(Call& call);
void fn_array_splice(Call& call);
void fn_array_slice(Call& call);

// variables.cpp
void fn_compact(Call& call);
void fn_extract(Call& call);

}  // namespace kiv
