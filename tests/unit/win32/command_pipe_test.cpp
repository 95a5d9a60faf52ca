// The command line's named pipe between a later start and the running copy (under Wine here):
// requests answered on the creating thread's message loop, refusals of what is not a request,
// and a copy that is missing or does not answer.
#include "app/win32/command_pipe.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace pelmorand {
namespace {

using Request = CommandLine::Request;

// A channel of its own per test, so that tests and a running program never meet.
CopyChannel test_channel(const char* name) {
    const std::wstring unique = std::to_wstring(::GetCurrentProcessId()) + L"." +
                                std::wstring(name, name + std::char_traits<char>::length(name));
    return {L"Local\\PelmorandTest." + unique, L"\\\\.\\pipe\\PelmorandTest." + unique};
}

// Runs `work` on a thread of its own while this thread's messages are dispatched, as the
// program's message loop does, until it has finished.
template <typename Work>
void while_pumping(Work work) {
    std::atomic<bool> done{false};
    std::thread asking([&] {
        work();
        done = true;
    });
    while (!done) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    asking.join();
}

// The mutex a running copy holds, for as long as the object lives.
struct HeldMutex {
    explicit HeldMutex(const CopyChannel& channel)
        : handle(::CreateMutexW(nullptr, FALSE, channel.mutex.c_str())) {}
    ~HeldMutex() { ::CloseHandle(handle); }
    HANDLE handle;
};

class CommandPipeTest : public ::testing::Test {
protected:
    std::vector<Request> heard;  // the requests the server's handler was given, in order
    CommandPipeServer::Answer recording_answer() {
        return [this](Request request) {
            heard.push_back(request);
            return RequestAnswer{request == Request::Run ? 4 : 0,
                                 std::string("answered ") + request_word(request)};
        };
    }
};

TEST_F(CommandPipeTest, WithoutARunningCopyNobodyIsAsked) {
    RequestAnswer answer;
    EXPECT_EQ(ask_running_copy(test_channel("none"), Request::Status, answer, 500),
              AskOutcome::NotRunning);
}

TEST_F(CommandPipeTest, ACopyThatHoldsTheMutexButNoPipeDoesNotAnswer) {
    const CopyChannel channel = test_channel("silent");
    const HeldMutex held(channel);
    RequestAnswer answer;
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(ask_running_copy(channel, Request::Status, answer, 300), AskOutcome::NoAnswer);
    EXPECT_LT(::GetTickCount64() - start, 5000U) << "the asking start must give up";
}

TEST_F(CommandPipeTest, EachRequestIsAnsweredOnTheCreatingThread) {
    const CopyChannel channel = test_channel("answers");
    const HeldMutex held(channel);
    const DWORD own_thread = ::GetCurrentThreadId();
    DWORD answering_thread = 0;
    CommandPipeServer server(channel, [&](Request request) {
        answering_thread = ::GetCurrentThreadId();
        return recording_answer()(request);
    });
    ASSERT_TRUE(server.listening());
    for (const Request request : {Request::Status, Request::Run, Request::Stop, Request::Quit}) {
        RequestAnswer answer;
        AskOutcome outcome = AskOutcome::NoAnswer;
        while_pumping([&] { outcome = ask_running_copy(channel, request, answer); });
        ASSERT_EQ(outcome, AskOutcome::Answered) << request_word(request);
        EXPECT_EQ(answer.status, request == Request::Run ? 4 : 0);
        EXPECT_EQ(answer.text, std::string("answered ") + request_word(request));
    }
    EXPECT_EQ(heard,
              (std::vector<Request>{Request::Status, Request::Run, Request::Stop, Request::Quit}));
    EXPECT_EQ(answering_thread, own_thread);
}

// Writes `bytes` to the channel's pipe as a client of its own and returns what comes back
// before the server closes the connection.
std::string exchange_raw(const CopyChannel& channel, const std::string& bytes) {
    const HANDLE pipe = ::CreateFileW(channel.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return "(no connection)";
    DWORD written = 0;
    ::WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    std::string reply;
    char chunk[256];
    DWORD got = 0;
    while (::ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0)
        reply.append(chunk, got);
    ::CloseHandle(pipe);
    return reply;
}

TEST_F(CommandPipeTest, WhatIsNotARequestGetsNoAnswerAndTheNextRequestIsServed) {
    const CopyChannel channel = test_channel("foreign");
    const HeldMutex held(channel);
    CommandPipeServer server(channel, recording_answer());
    ASSERT_TRUE(server.listening());
    for (const std::string& foreign :
         {std::string("activate\n"), std::string("request status\r\n"),
          std::string("request status"), std::string("request status\nrequest quit\n"),
          std::string(200, 'x')}) {
        std::string reply;
        while_pumping([&] { reply = exchange_raw(channel, foreign); });
        EXPECT_EQ(reply, "") << foreign;
    }
    EXPECT_TRUE(heard.empty());
    std::string reply;
    while_pumping([&] { reply = exchange_raw(channel, "request status\n"); });
    EXPECT_EQ(reply, "0 answered status\n");
}

// A client that keeps writing after its answer would hold the only pipe instance (and the
// program's exit, which waits for the pipe's thread) for as long as it writes: it is dropped
// after a few bytes, and the next start is answered while it still writes.
TEST_F(CommandPipeTest, AClientThatKeepsWritingAfterItsAnswerIsDropped) {
    const CopyChannel channel = test_channel("flood");
    const HeldMutex held(channel);
    CommandPipeServer server(channel, recording_answer());
    ASSERT_TRUE(server.listening());
    std::atomic<bool> reply_read{false};
    std::atomic<bool> stop_writing{false};
    std::string reply;
    std::thread flooding([&] {
        const HANDLE pipe = ::CreateFileW(channel.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            const std::string request = "request status\n";
            DWORD done = 0;
            ::WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &done, nullptr);
            char c = 0;
            while (reply.find('\n') == std::string::npos &&
                   ::ReadFile(pipe, &c, 1, &done, nullptr) && done == 1) {
                reply += c;
            }
        }
        reply_read = true;
        const std::string noise(4096, 'x');
        DWORD done = 0;
        while (pipe != INVALID_HANDLE_VALUE && !stop_writing &&
               ::WriteFile(pipe, noise.data(), static_cast<DWORD>(noise.size()), &done, nullptr)) {
        }
        if (pipe != INVALID_HANDLE_VALUE) ::CloseHandle(pipe);
    });
    while_pumping([&] {
        while (!reply_read) ::Sleep(10);
    });
    RequestAnswer answer;
    AskOutcome outcome = AskOutcome::NoAnswer;
    while_pumping([&] { outcome = ask_running_copy(channel, Request::Stop, answer, 10000); });
    stop_writing = true;
    flooding.join();
    EXPECT_EQ(reply, "0 answered status\n");
    EXPECT_EQ(outcome, AskOutcome::Answered) << "the writing client still holds the pipe";
    EXPECT_EQ(heard, (std::vector<Request>{Request::Status, Request::Stop}));
}

TEST_F(CommandPipeTest, ASecondServerUnderTheSameNameDoesNotListen) {
    const CopyChannel channel = test_channel("twice");
    CommandPipeServer first(channel, recording_answer());
    ASSERT_TRUE(first.listening());
    CommandPipeServer second(channel, recording_answer());
    EXPECT_FALSE(second.listening()) << "the first instance of the name must stay the only one";
}

TEST_F(CommandPipeTest, ThePipeAdmitsItsUserAlone) {
    const CopyChannel channel = test_channel("private");
    CommandPipeServer server(channel, recording_answer());
    ASSERT_TRUE(server.listening());
    const HANDLE pipe = ::CreateFileW(channel.pipe.c_str(), GENERIC_READ | READ_CONTROL, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr) << "a missing DACL admits everyone";
    EXPECT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(::GetAce(dacl, 0, &ace));
    EXPECT_EQ(static_cast<ACE_HEADER*>(ace)->AceType, ACCESS_ALLOWED_ACE_TYPE);
    wchar_t* granted = nullptr;
    ASSERT_TRUE(
        ::ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &granted));
    EXPECT_NE(channel.pipe.size(), 0U);
    const std::optional<CopyChannel> own = session_channel();
    ASSERT_TRUE(own.has_value());
    EXPECT_NE(own->pipe.find(granted), std::wstring::npos) << "the entry is not the user's own";
    ::LocalFree(granted);
    ::LocalFree(descriptor);
    ::CloseHandle(pipe);
}

TEST(SessionChannel, NamesTheUserAndTheSession) {
    const std::optional<CopyChannel> channel = session_channel();
    ASSERT_TRUE(channel.has_value());
    EXPECT_EQ(channel->mutex, L"Local\\Pelmorand.OneCopyPerSession");
    EXPECT_EQ(channel->pipe.rfind(L"\\\\.\\pipe\\Pelmorand.S-1-", 0), 0U);
    DWORD session = 0;
    ASSERT_TRUE(::ProcessIdToSessionId(::GetCurrentProcessId(), &session));
    const std::wstring ending = L"." + std::to_wstring(session);
    EXPECT_EQ(channel->pipe.compare(channel->pipe.size() - ending.size(), ending.size(), ending),
              0);
}

}  // namespace
}  // namespace pelmorand
