#include "platform/login_start_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace pelmorand {

std::string running_program_file(const std::string& exe_link) {
    std::error_code failure;
    const std::filesystem::path target = std::filesystem::read_symlink(exe_link, failure);
    if (failure || !target.is_absolute()) return {};
    // The link leads to the running file itself; its target's name is only where it was.
    struct stat running {
    }, named{};
    if (::stat(exe_link.c_str(), &running) != 0 || ::stat(target.c_str(), &named) != 0 ||
        running.st_dev != named.st_dev || running.st_ino != named.st_ino) {
        return {};
    }
    return target.string();
}

std::string login_start_program(const char* appimage, const char* appdir,
                                const std::string& running_from) {
    if (appimage == nullptr || appdir == nullptr || appimage[0] != '/' || appdir[0] != '/' ||
        running_from.empty()) {
        return running_from;
    }
    std::error_code failure;
    const std::filesystem::path mount = std::filesystem::canonical(appdir, failure);
    if (failure) return running_from;
    const std::string under = mount.string() == "/" ? "/" : mount.string() + "/";
    struct stat image {};
    if (running_from.rfind(under, 0) != 0 || ::stat(appimage, &image) != 0 ||
        !S_ISREG(image.st_mode)) {
        return running_from;
    }
    return appimage;
}

}  // namespace pelmorand
