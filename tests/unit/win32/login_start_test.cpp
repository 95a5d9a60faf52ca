// Start at login on Windows against the registry (Wine's, here): the Run value written with the
// quoted program path, read back as the truth, and removed. The test uses a value name of its
// own so that it never touches the program's.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "desktop/win32/win32_login_start.h"

namespace pelmorand {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kTestValue = L"PelmorandLoginStartTest";
constexpr const wchar_t* kApprovedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Task Manager's Startup page switching the value on (2) or off (3), with a time after it.
void task_manager_switch(BYTE state) {
    const BYTE data[12] = {state, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01};
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kApprovedKey, kTestValue, REG_BINARY, data,
                                sizeof data),
              ERROR_SUCCESS);
}

bool task_manager_entry_exists() {
    return ::RegGetValueW(HKEY_CURRENT_USER, kApprovedKey, kTestValue, RRF_RT_ANY, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS;
}

// The Run value's data as the registry holds it; nullopt when there is none.
std::optional<std::wstring> run_value() {
    wchar_t data[1024] = {};
    DWORD size = sizeof data;
    if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kTestValue, RRF_RT_REG_SZ, nullptr, data,
                       &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

class LoginStartTest : public ::testing::Test {
protected:
    void SetUp() override { TearDown(); }
    void TearDown() override {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kTestValue);
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovedKey, kTestValue);
    }

    Win32LoginStart start{"C:\\Users\\Jürgen\\AppData\\Local\\Programs\\Pelmorand\\pelmorand.exe",
                          kTestValue};
};

TEST_F(LoginStartTest, OnWritesTheQuotedProgramPathAndOffRemovesIt) {
    EXPECT_FALSE(start.enabled());
    std::string error;
    ASSERT_TRUE(start.set_enabled(true, error)) << error;
    EXPECT_EQ(run_value(),
              L"\"C:\\Users\\J\u00fcrgen\\AppData\\Local\\Programs\\Pelmorand\\pelmorand.exe\"");
    EXPECT_TRUE(start.enabled());

    ASSERT_TRUE(start.set_enabled(false, error)) << error;
    EXPECT_EQ(run_value(), std::nullopt);
    EXPECT_FALSE(start.enabled());
    EXPECT_TRUE(start.set_enabled(false, error)) << "removing what is not there is no failure";
}

TEST_F(LoginStartTest, TheRegistryIsTheTruth) {
    // A value written or removed elsewhere (the user, Task Manager) is what counts.
    const std::wstring elsewhere = L"\"D:\\Tools\\pelmorand.exe\"";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kTestValue, REG_SZ, elsewhere.c_str(),
                                static_cast<DWORD>((elsewhere.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_TRUE(start.enabled());
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kTestValue);
    EXPECT_FALSE(start.enabled());
    // An empty value starts nothing.
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kTestValue, REG_SZ, L"",
                                sizeof(wchar_t)),
              ERROR_SUCCESS);
    EXPECT_FALSE(start.enabled());
}

TEST_F(LoginStartTest, ASwitchOffInTaskManagerReadsAsOffAndTickingClearsIt) {
    std::string error;
    ASSERT_TRUE(start.set_enabled(true, error)) << error;
    task_manager_switch(2);
    EXPECT_TRUE(start.enabled()) << "switched on in Task Manager";
    task_manager_switch(3);
    EXPECT_FALSE(start.enabled()) << "switched off in Task Manager, the Run value still there";

    // The user ticks the box again: the program does start at login.
    ASSERT_TRUE(start.set_enabled(true, error)) << error;
    EXPECT_TRUE(start.enabled());
    EXPECT_FALSE(task_manager_entry_exists());
}

}  // namespace
}  // namespace pelmorand
