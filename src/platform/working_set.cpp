#include "platform/working_set.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#ifndef MADV_PAGEOUT
#define MADV_PAGEOUT 21  // Linux 5.4
#endif

namespace pelmorand {

unsigned long long trim_working_set() {
    ::malloc_trim(0);

    // Only the read-only mappings of files: their pages are clean copies of the file, so the
    // system drops them from this process without writing anything, and a page another process
    // also maps stays where it is. Writable mappings hold the program's own data.
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) {
        return 0;
    }
    unsigned long long released = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char perms[5] = {};
        int path_at = 0;
        if (std::sscanf(line, "%jx-%jx %4s %*s %*s %*s %n", reinterpret_cast<std::uintmax_t*>(&start),
                        reinterpret_cast<std::uintmax_t*>(&end), perms, &path_at) != 3 ||
            path_at <= 0 || line[path_at] != '/' || perms[1] == 'w' || end <= start) {
            continue;
        }
        if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT) == 0) {
            released += end - start;
        }
    }
    std::fclose(maps);
    return released;
}

}  // namespace pelmorand
