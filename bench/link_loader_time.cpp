// Loads one link list the way the program does (the file streamed through the item reader, the
// stages of the chosen list kind) and prints the number of links, the seconds it took and the
// process's peak memory before and after the load.
//   link_loader_time FILE [html|text|default]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "links/link_list.h"
#include "platform/file_io.h"

namespace {

// VmHWM of this process, in KiB.
long peak_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [html|text|default]\n", argv[0]);
        return 2;
    }
    const char* kind = argc > 2 ? argv[2] : "html";
    pelmorand::ListStages stages{false, true};
    if (std::strcmp(kind, "text") == 0) stages = {true, true};
    if (std::strcmp(kind, "default") == 0) stages = {true, false};

    const long peak_before = peak_kib();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::optional<pelmorand::ReadableFile> file = pelmorand::ReadableFile::open(argv[1]);
    if (!file) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    pelmorand::ItemReader reader(*file);
    pelmorand::LinkTable links;
    const int n = pelmorand::read_link_list(reader, stages, links);
    const auto done = Clock::now();

    std::printf("links=%d read_to=%llu total_s=%.4f peak_kib_before=%ld peak_kib_after=%ld\n", n,
                static_cast<unsigned long long>(reader.position()),
                std::chrono::duration<double>(done - start).count(), peak_before, peak_kib());
    return file->failed() ? 1 : 0;
}
