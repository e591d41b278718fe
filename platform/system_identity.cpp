/*
 * Takes all the fields from one uname call and puts the blank before each later field, so none
 * trails.
 */
#include "platform/system_identity.h"

#include <sys/utsname.h>

namespace kiv {

std::string system_identity() {
    utsname system{};
    if (uname(&system) < 0) return {};
    std::string text = system.sysname;
    for (const char* field : {system.nodename, system.release, system.version, system.machine})
        text.append(" ").append(field);
    return text;
}

}  // namespace kiv
