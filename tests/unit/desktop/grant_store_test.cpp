#include "desktop/wayland/grant_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pelmorand {
namespace {

namespace fs = std::filesystem;

class GrantStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("pelmorand-grant-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = (folder_ / "portal-grant").string();
    }
    void TearDown() override { fs::remove_all(folder_); }
    void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

    fs::path folder_;
    std::string path_;
};

TEST_F(GrantStoreTest, NothingThereMeansNotToldAndNoToken) {
    const GrantStore store(path_);
    EXPECT_FALSE(store.told());
    EXPECT_EQ(store.token(), "");
}

TEST_F(GrantStoreTest, ASavedTokenReadsBackFromALineOfItsOwn) {
    GrantStore store(path_);
    ASSERT_TRUE(store.save("6c1f3a52-1b1e-4f0b-9d59-5a1d2b3c4d5e"));
    EXPECT_TRUE(store.told());
    EXPECT_EQ(store.token(), "6c1f3a52-1b1e-4f0b-9d59-5a1d2b3c4d5e");
    std::ifstream in(path_);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "6c1f3a52-1b1e-4f0b-9d59-5a1d2b3c4d5e\n");
    ASSERT_TRUE(store.save(""));
    EXPECT_TRUE(store.told());
    EXPECT_EQ(store.token(), "");
}

// The grant lets its holder move the pointer without asking: no one else may read it, even when
// an older version left it readable.
TEST_F(GrantStoreTest, TheGrantIsTheUsersAloneWhateverItsOldMode) {
    write("old\n");
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    ASSERT_TRUE(GrantStore(path_).save("6c1f3a52-1b1e-4f0b-9d59-5a1d2b3c4d5e"));
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

TEST_F(GrantStoreTest, WhatIsNotATokenIsNotOffered) {
    const struct {
        const char* name;
        std::string bytes;
        std::string token;
    } rows[] = {
        {"written on Windows", "abc-1\r\n", "abc-1"},
        {"no line end", "abc-2", "abc-2"},
        {"a second line", "abc-3\nrest", "abc-3"},
        {"a blank inside", "abc 4\n", ""},
        {"control bytes", std::string("ab\0c\n", 5), ""},
        {"one long line", std::string(100000, 'a'), ""},
    };
    for (const auto& row : rows) {
        write(row.bytes);
        EXPECT_EQ(GrantStore(path_).token(), row.token) << row.name;
    }
}

// A pipe or a device in the grant's place is read as no grant, at once: nothing waits for a
// writer or reads without end.
TEST_F(GrantStoreTest, APipeOrADeviceInItsPlaceIsNoGrantAndNoWait) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    GrantStore pipe(path_);
    EXPECT_TRUE(pipe.told());
    EXPECT_EQ(pipe.token(), "");
    // Saving leaves what is not a file alone (the one writer replaces only files): the grant is
    // not kept, and nothing waits.
    EXPECT_FALSE(pipe.save("abc"));
    EXPECT_TRUE(fs::is_fifo(path_));

    fs::remove(path_);
    fs::create_symlink("/dev/zero", path_);
    EXPECT_TRUE(GrantStore(path_).told());
    EXPECT_EQ(GrantStore(path_).token(), "");

    fs::remove(path_);
    fs::create_directory(path_);
    EXPECT_EQ(GrantStore(path_).token(), "");
}

}  // namespace
}  // namespace pelmorand
