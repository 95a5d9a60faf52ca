#include "platform/working_set.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace pelmorand {
namespace {

// The resident kilobytes of this process's mapping that starts at `start`, from /proc/self/smaps.
long resident_kib(const void* start) {
    char head[32];
    std::snprintf(head, sizeof head, "%lx-", reinterpret_cast<unsigned long>(start));
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        if (line.rfind(head, 0) == 0) {
            inside = true;
        } else if (inside && line.rfind("Rss:", 0) == 0) {
            return std::strtol(line.c_str() + 4, nullptr, 10);
        }
    }
    return -1;
}

struct MappedFile {
    std::string path;
    int fd = -1;
    void* start = MAP_FAILED;
    size_t size = 0;
    ~MappedFile() {
        if (start != MAP_FAILED) ::munmap(start, size);
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// A file's pages read through a read-only mapping leave the resident set and come back, unchanged,
// on their next use; the heap keeps its data.
TEST(WorkingSetTest, ReadOnlyFilePagesLeaveTheResidentSetAndComeBackOnUse) {
    constexpr size_t kSize = 1 << 20;
    MappedFile file;
    char name[] = "/tmp/pelmorand-working-set-XXXXXX";
    file.fd = ::mkstemp(name);
    ASSERT_GE(file.fd, 0);
    file.path = name;
    const std::string block(kSize, 'x');
    ASSERT_EQ(::write(file.fd, block.data(), block.size()), static_cast<ssize_t>(kSize));
    // Written out, as a library's pages are: the system drops only clean pages at once.
    ASSERT_EQ(::fsync(file.fd), 0);
    file.size = kSize;
    file.start = ::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, file.fd, 0);
    ASSERT_NE(file.start, MAP_FAILED);

    std::string anonymous(kSize, 'y');  // heap data the trim must keep intact
    for (size_t at = 0; at < kSize; at += 4096) {
        [[maybe_unused]] volatile char touched = static_cast<const char*>(file.start)[at];
    }
    ASSERT_GE(resident_kib(file.start), 1000);

    const unsigned long long released = trim_working_set();
    if (released == 0) {
        GTEST_SKIP() << "this kernel cannot release file pages of a process (MADV_PAGEOUT)";
    }
    EXPECT_GE(released, kSize);
    EXPECT_LT(resident_kib(file.start), 100);
    EXPECT_EQ(anonymous, std::string(kSize, 'y'));
    // The pages come back on use, unchanged.
    EXPECT_EQ(static_cast<const char*>(file.start)[kSize - 1], 'x');
}

}  // namespace
}  // namespace pelmorand
