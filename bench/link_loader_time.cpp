// Loads one link list the way the program does (the whole file read, then the stages of the
// chosen list kind) and prints the number of links and the seconds it took.
//   link_loader_time FILE [html|text|default]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "links/link_list.h"
#include "platform/file_io.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [html|text|default]\n", argv[0]);
        return 2;
    }
    const char* kind = argc > 2 ? argv[2] : "html";
    pelmorand::ListStages stages{false, true};
    if (std::strcmp(kind, "text") == 0) stages = {true, true};
    if (std::strcmp(kind, "default") == 0) stages = {true, false};

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::optional<std::string> bytes = pelmorand::read_whole_file(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const auto read = Clock::now();
    pelmorand::LinkTable links;
    const int n = pelmorand::parse_link_list(*bytes, stages, links);
    const auto done = Clock::now();

    const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
    std::printf("links=%d bytes=%zu read_s=%.4f parse_s=%.4f total_s=%.4f\n", n, bytes->size(),
                seconds(read - start), seconds(done - read), seconds(done - start));
    return 0;
}
