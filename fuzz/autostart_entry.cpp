// Fuzzes the reader of the autostart entry with any file, as another program or the user may
// have left one at the entry's path: read without a crash or a hang; an entry ended by a
// `Hidden=true` of its own group never starts; and the entry the program writes for a path made
// of the same bytes starts that path. The reader takes a path, so each input is written to a
// file of the fuzzer's own first.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/xdg_autostart.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

// A file of this process's own, removed after each read (libFuzzer may end the process without
// running exit handlers). In memory (/dev/shm) where there is such a folder, since a file on disk
// per input makes the fuzzer a tenth as fast; else in TMPDIR or /tmp.
const std::string& scratch_path() {
    static const std::string path = [] {
        const char* tmpdir = std::getenv("TMPDIR");
        const std::string folder = ::access("/dev/shm", W_OK) == 0        ? "/dev/shm"
                                   : tmpdir != nullptr && *tmpdir != '\0' ? tmpdir
                                                                          : "/tmp";
        return folder + "/fuzz_autostart_entry." + std::to_string(::getpid()) + ".desktop";
    }();
    return path;
}

pelmorand::AutostartEntryRead read_bytes(std::string_view bytes) {
    std::FILE* file = std::fopen(scratch_path().c_str(), "wb");
    check(file != nullptr);
    check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    check(std::fclose(file) == 0);
    const pelmorand::AutostartEntryRead read = pelmorand::read_autostart_entry(scratch_path());
    std::remove(scratch_path().c_str());
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const pelmorand::AutostartEntryRead read = read_bytes(bytes);
    check(read.present);

    // A group of the entry's own after whatever the file says, hiding it.
    const pelmorand::AutostartEntryRead hidden =
        read_bytes(std::string(bytes) + "\n[Desktop Entry]\nHidden=true\n");
    check(hidden.present && !hidden.starts);

    // The program's own entry for a path of these bytes (a path holds no NUL).
    std::string program(bytes);
    std::erase(program, '\0');
    const pelmorand::AutostartEntryRead own =
        read_bytes(pelmorand::XdgAutostart::entry_text("/" + program));
    check(own.present && own.starts && !own.exec.empty());
    return 0;
}
