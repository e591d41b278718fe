// pdf_open_memory_image in a server without the GD module, which scripts cannot reach: the module's hook is
// emptied once the runtime has started, as it would be had the GD module never started.
#include <string>

#include "ext/standard/images/gd_image_hook.h"
#include "tests/unit/support/script_requests.h"

namespace kiv {
namespace {

class WithoutGd : public ScriptRequests {};

TEST_F(WithoutGd, MemoryImagesEndTheScript) {
    start("html_errors=0\ndisplay_errors=1");
    const std::string with_gd = serve("$p = pdf_new(); pdf_open_file($p); pdf_begin_page($p, 9, 9);"
                                      "echo pdf_open_memory_image($p, imagecreatefromgif('none.gif')), "
                                      "pdf_open_memory_image($p, $p), 'end';");
    EXPECT_NE(with_gd.find("not a valid Image resource"), std::string::npos) << with_gd;
    EXPECT_NE(with_gd.find("end"), std::string::npos) << with_gd;

    gd_image_hook->find = nullptr;
    const std::string without = serve("$p = pdf_new(); pdf_open_file($p); pdf_begin_page($p, 9, 9); "
                                      "pdf_open_memory_image($p, $p); echo 'end';");
    EXPECT_NE(
        without.find("Fatal error: Unable to find handle for GD image stream. Please check the GD extension "
                     "is loaded."),
        std::string::npos)
        << without;
    EXPECT_EQ(without.find("end"), std::string::npos) << without;
}

}  // namespace
}  // namespace kiv
