// The script functions of this module, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// file_functions.cpp
void fn_gzopen(Call& call);
void fn_gzclose(Call& call);
void fn_gzeof(Call& call);
void fn_gzgetc(Call& call);
void fn_gzgets(Call& call);
void fn_gzgetss(Call& call);
void fn_gzread(Call& call);
void fn_gzpassthru(Call& call);
void fn_gzseek(Call& call);
void fn_gztell(Call& call);
void fn_gzrewind(Call& call);
void fn_gzwrite(Call& call);
void fn_gzfile(Call& call);
void fn_readgzfile(Call& call);

// string_functions.cpp
void fn_gzcompress(Call& call);
void fn_gzuncompress(Call& call);
void fn_gzdeflate(Call& call);
void fn_gzinflate(Call& call);
void fn_gzencode(Call& call);

// output_compression.cpp
void fn_ob_gzhandler(Call& call);

}  // namespace kiv
