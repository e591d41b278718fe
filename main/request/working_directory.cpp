#include "main/request/working_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "engine/core/host.h"
#include "engine/core/unit_state.h"
#include "platform/descriptor.h"
#include "platform/path_resolver.h"

namespace kiv {
namespace {

// Made at the first request, by which time the server has settled in its directory.
struct ServerDirectory {
    Path path{current_directory().value_or("/")};
    // Nothing can rename or replace the root, so going back to it through a descriptor is going back by its
    // name, without the look-up of the name. Any other directory is gone back to by name, as it may have been
    // replaced meanwhile.
    Descriptor root{path.view() == "/" ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1};
    bool left = false;    // the process may stand elsewhere
    std::string waiting;  // the script's directory, while `unsettled.directory`
};

ProcessLocal<ServerDirectory> server_directory;

bool go_back(const ServerDirectory& home) {
    return (home.root ? fchdir(home.root.get()) : chdir(home.path.c_str())) == 0;
}

}  // namespace

bool kiv_change_directory(const Path& directory) {
    unsettled.directory = false;
    server_directory->left = true;
    return chdir(directory.c_str()) == 0;
}

void kiv_enter_script_directory(std::string_view directory, Entry entry) {
    ServerDirectory& home = *server_directory;
    if (!home.left && directory == home.path.view()) return;
    if (entry == Entry::now) {
        kiv_change_directory(Path(directory));
        return;
    }
    home.waiting.assign(directory);
    unsettled.directory = true;
}

void kiv_settle_directory() {
    if (unsettled.directory) kiv_change_directory(Path(server_directory->waiting));
}

// The server's user may be unable to enter the directory that it was started in.
void kiv_restore_directory() {
    unsettled.directory = false;
    ServerDirectory* home = server_directory.if_used();
    if (home == nullptr || !home->left) return;
    home->left = !go_back(*home);
    if (home->left) chdir("/");
}

}  // namespace kiv
