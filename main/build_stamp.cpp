// The build's date and options, which the build writes into a header of its own.
#include "main/build_settings.h"
#include "main/generated_build_stamp.h"

namespace kiv {

constinit const char* const build_date = stamped_build_date;
constinit const char* const configure_command = stamped_configure_command;

}  // namespace kiv
