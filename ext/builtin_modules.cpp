#include "ext/builtin_modules.h"

#include "ext/ctype/module.h"
#include "ext/dba/module.h"
#include "ext/exif/module.h"
#include "ext/ftp/module.h"
#include "ext/gd/module.h"
#include "ext/mysql/module.h"
#include "ext/pcre/module.h"
#include "ext/pdf/module.h"
#include "ext/pgsql/module.h"
#include "ext/posix/module.h"
#include "ext/session/module.h"
#include "ext/standard/module.h"
#include "ext/xml/module.h"
#include "ext/zlib/module.h"

namespace kiv {

std::span<const ModuleEntry* const> kiv_builtin_modules() {
    static constexpr const ModuleEntry* modules[] = {
        // In the order of start-up, which scripts see in the list of functions and on the information page.
        &xml_module,  &standard_module, &session_module, &posix_module, &pgsql_module,
        &pdf_module,  &pcre_module,     &mysql_module,   &gd_module,    &ftp_module,
        &exif_module, &dba_module,      &ctype_module,   &zlib_module,
    };
    return modules;
}

}  // namespace kiv
