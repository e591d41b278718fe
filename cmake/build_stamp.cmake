# cmake -DSOURCE=... -DGIT=... -DCONFIGURED=... -DCONFIGURE_LINE=... -DOUTPUT=... -P build_stamp.cmake
# writes the header that holds the build's date and configure line, unless it holds them already. The date is
# SOURCE_DATE_EPOCH's, else the last commit's, else that of the configuration, for a source without its history.

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$" AND GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch ${CONFIGURED})
endif()

# The form of the compiler's __DATE__ and __TIME__: the day is padded with a blank.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP date "%b %d %Y %H:%M:%S" UTC)
string(REGEX REPLACE "^(...) 0" "\\1  " date "${date}")

function(cxx_literal text result)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    set(${result} "\"${text}\"" PARENT_SCOPE)
endfunction()
cxx_literal("${date}" date_literal)
cxx_literal("${CONFIGURE_LINE}" line_literal)

set(header "// Made by the build from its date and options.
#pragma once

namespace kiv {

inline constexpr const char* stamped_build_date = ${date_literal};
inline constexpr const char* stamped_configure_command = ${line_literal};

}  // namespace kiv
")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} written)
endif()
if(NOT header STREQUAL "${written}")
    file(WRITE ${OUTPUT} "${header}")
endif()
