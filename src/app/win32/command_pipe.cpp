#include "app/win32/command_pipe.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "platform/win32/wide_text.h"

namespace pelmorand {
namespace {

constexpr const wchar_t* kMessageWindowClass = L"PelmorandCommandPipe";
constexpr UINT kAnswerMessage = WM_APP + 0x51;
constexpr DWORD kBufferBytes = 4096;
constexpr ULONGLONG kRequestMilliseconds = 2000;   // a client that says nothing is dropped after it
constexpr ULONGLONG kAnswerMilliseconds = 2500;    // the window's thread answers within it
constexpr ULONGLONG kDeliveryMilliseconds = 1000;  // the client reads the answer within it
// What a client may still send after its answer before it is dropped: ours sends nothing more.
constexpr DWORD kMostBytesAfterTheAnswer = kBufferBytes;

void log_pipe(const std::string& text) {
    std::fprintf(stderr, "pelmorand.win32: %s\n", text.c_str());
    std::fflush(stderr);
}

// A handle closed when it goes.
struct OwnedHandle {
    HANDLE handle = nullptr;
    explicit OwnedHandle(HANDLE h) : handle(h) {}
    ~OwnedHandle() {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
};

// The SID of the user a token belongs to, as text ("S-1-5-21-…"); "" when it cannot be read.
std::string token_user_sid(HANDLE token) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return "";
    std::vector<unsigned char> buffer(size);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return "";
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        return "";
    }
    std::string sid = to_utf8(text);
    ::LocalFree(text);
    return sid;
}

std::string own_user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return "";
    const OwnedHandle owned(token);
    return token_user_sid(token);
}

// The user the other end of a connected pipe runs as, read while impersonating it (the client
// connects at identification level: enough to read who it is, not to act as it).
std::string client_user_sid(HANDLE pipe) {
    if (!::ImpersonateNamedPipeClient(pipe)) return "";
    HANDLE token = nullptr;
    const bool opened = ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
    ::RevertToSelf();
    if (!opened) return "";
    const OwnedHandle owned(token);
    return token_user_sid(token);
}

// The user who owns the pipe `pipe` was opened on: its server made it with that owner, and no
// other user can make an object owned by someone else.
std::string pipe_owner_sid(HANDLE pipe) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return "";
    }
    std::string sid;
    wchar_t* text = nullptr;
    if (owner != nullptr && ::ConvertSidToStringSidW(owner, &text)) {
        sid = to_utf8(text);
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return sid;
}

ULONGLONG remaining(ULONGLONG deadline) {
    const ULONGLONG now = ::GetTickCount64();
    return now >= deadline ? 0 : deadline - now;
}

// Waits for the overlapped operation on `handle` to end before `deadline`, or until `stop` is
// set (when not null). True with `bytes` set when it succeeded; otherwise it is cancelled.
bool finish_io(HANDLE handle, OVERLAPPED& io, ULONGLONG deadline, HANDLE stop, DWORD& bytes) {
    const HANDLE events[2] = {io.hEvent, stop};
    const DWORD waited = ::WaitForMultipleObjects(stop != nullptr ? 2 : 1, events, FALSE,
                                                  static_cast<DWORD>(remaining(deadline)));
    if (waited != WAIT_OBJECT_0) {
        ::CancelIoEx(handle, &io);
        ::GetOverlappedResult(handle, &io, &bytes, TRUE);  // the cancel has landed
        return false;
    }
    return ::GetOverlappedResult(handle, &io, &bytes, FALSE) != 0;
}

// One overlapped ReadFile or WriteFile of `handle`, waited for as finish_io does.
template <typename Start>
bool overlapped(HANDLE handle, OVERLAPPED& io, ULONGLONG deadline, HANDLE stop, DWORD& bytes,
                Start start) {
    ::ResetEvent(io.hEvent);
    if (start()) {
        return ::GetOverlappedResult(handle, &io, &bytes, FALSE) != 0;
    }
    if (::GetLastError() != ERROR_IO_PENDING) return false;
    return finish_io(handle, io, deadline, stop, bytes);
}

// Reads one line, its line end included, of at most `limit` bytes. nullopt when the other end
// closed, the deadline passed, `stop` was set or the line is longer.
std::optional<std::string> read_line(HANDLE handle, OVERLAPPED& io, size_t limit,
                                     ULONGLONG deadline, HANDLE stop) {
    std::string line;
    char chunk[256];
    while (line.find('\n') == std::string::npos) {
        if (line.size() >= limit) return std::nullopt;
        const DWORD wanted = static_cast<DWORD>(std::min(sizeof chunk, limit - line.size()));
        DWORD got = 0;
        if (!overlapped(handle, io, deadline, stop, got,
                        [&] { return ::ReadFile(handle, chunk, wanted, nullptr, &io) != 0; }) ||
            got == 0) {
            return std::nullopt;
        }
        line.append(chunk, got);
    }
    return line;
}

bool write_all(HANDLE handle, OVERLAPPED& io, const std::string& bytes, ULONGLONG deadline) {
    DWORD written = 0;
    return overlapped(handle, io, deadline, nullptr, written,
                      [&] {
                          return ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()),
                                             nullptr, &io) != 0;
                      }) &&
           written == bytes.size();
}

// A request on its way to the window's thread and its answer on the way back. Shared by the
// pipe's thread, which may give up waiting, and the window message that carries it.
struct PendingRequest {
    explicit PendingRequest(CommandLine::Request r)
        : request(r), answered(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~PendingRequest() {
        if (answered != nullptr) ::CloseHandle(answered);
    }
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;

    CommandLine::Request request;
    RequestAnswer answer{1, "the program did not answer in time"};
    HANDLE answered;
};
using CarriedRequest = std::shared_ptr<PendingRequest>;

}  // namespace

std::optional<CopyChannel> session_channel() {
    const std::string sid = own_user_sid();
    if (sid.empty()) {
        log_win32_failure("reading the user's SID for the command line's pipe");
        return std::nullopt;
    }
    DWORD session = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) session = 0;
    return CopyChannel{L"Local\\Pelmorand.OneCopyPerSession",
                       L"\\\\.\\pipe\\Pelmorand." + to_wide(sid) + L"." + std::to_wstring(session)};
}

CommandPipeServer::CommandPipeServer(const CopyChannel& channel, Answer answer)
    : answer_(std::move(answer)), user_sid_(own_user_sid()) {
    if (user_sid_.empty()) {
        log_win32_failure("reading the user's SID");
        return;
    }
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = kMessageWindowClass;
    ::RegisterClassW(&window_class);  // fails harmlessly when a second server registers it again
    messages_ = ::CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  instance, nullptr);
    if (messages_ == nullptr) {
        log_win32_failure("CreateWindowExW (the command line's message window)");
        return;
    }
    ::SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    // Full access for this user, nothing for anyone else (no inherited entries), owned by them.
    const std::wstring sid = to_wide(user_sid_);
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr)) {
        log_win32_failure("ConvertStringSecurityDescriptorToSecurityDescriptorW");
        return;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // One instance, made here and reused for every client: the name is never free while this
    // copy lives, so nobody can take it over between two clients.
    pipe_ = ::CreateNamedPipeW(
        channel.pipe.c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        kBufferBytes, kBufferBytes, 0, &attributes);
    ::LocalFree(descriptor);
    if (pipe_ == INVALID_HANDLE_VALUE) {
        log_win32_failure("CreateNamedPipeW (the command line will not reach this copy)");
        return;
    }
    stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop_ == nullptr) {
        log_win32_failure("CreateEventW");
        return;
    }
    worker_ = std::thread([this] { serve(); });
}

CommandPipeServer::~CommandPipeServer() {
    if (worker_.joinable()) {
        ::SetEvent(stop_);
        worker_.join();
    }
    if (messages_ != nullptr) {
        // Requests the window's thread never took: their waiter has gone, they are dropped.
        MSG message;
        while (::PeekMessageW(&message, messages_, kAnswerMessage, kAnswerMessage, PM_REMOVE)) {
            delete reinterpret_cast<CarriedRequest*>(message.lParam);
        }
        ::DestroyWindow(messages_);
    }
    if (pipe_ != INVALID_HANDLE_VALUE) ::CloseHandle(pipe_);
    if (stop_ != nullptr) ::CloseHandle(stop_);
}

LRESULT CALLBACK CommandPipeServer::window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == kAnswerMessage) {
        const std::unique_ptr<CarriedRequest> carried(reinterpret_cast<CarriedRequest*>(l));
        auto* server =
            reinterpret_cast<CommandPipeServer*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        PendingRequest& pending = **carried;
        if (server != nullptr && server->answer_) {
            try {
                pending.answer = server->answer_(pending.request);
            } catch (const std::exception& error) {
                pending.answer = {1, std::string("the request failed: ") + error.what()};
            }
        }
        ::SetEvent(pending.answered);
        return 0;
    }
    return ::DefWindowProcW(window, message, w, l);
}

RequestAnswer CommandPipeServer::answer_on_owner_thread(CommandLine::Request request) {
    const CarriedRequest pending = std::make_shared<PendingRequest>(request);
    if (pending->answered == nullptr) return pending->answer;
    auto* carried = new CarriedRequest(pending);
    if (!::PostMessageW(messages_, kAnswerMessage, 0, reinterpret_cast<LPARAM>(carried))) {
        delete carried;
        return pending->answer;
    }
    const HANDLE events[2] = {pending->answered, stop_};
    if (::WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(kAnswerMilliseconds)) !=
        WAIT_OBJECT_0) {
        return {1, "the program did not answer in time"};
    }
    return pending->answer;
}

void CommandPipeServer::serve() {
    OVERLAPPED io{};
    io.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (io.hEvent == nullptr) {
        log_win32_failure("CreateEventW (the command line's pipe)");
        return;
    }
    const OwnedHandle io_event(io.hEvent);
    while (::WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0) {
        ::ResetEvent(io.hEvent);
        bool connected = ::ConnectNamedPipe(pipe_, &io) != 0;
        if (!connected) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_PIPE_CONNECTED) {
                connected = true;  // the client came between the creation and the call
            } else if (error == ERROR_IO_PENDING) {
                DWORD ignored = 0;
                connected = finish_io(pipe_, io, ::GetTickCount64() + INFINITE, stop_, ignored);
            } else {
                log_win32_failure("ConnectNamedPipe");
                ::WaitForSingleObject(stop_, 1000);  // not in a busy loop
            }
        }
        if (connected) serve_connection(io);
        ::DisconnectNamedPipe(pipe_);
    }
}

void CommandPipeServer::serve_connection(OVERLAPPED& io) {
    const std::optional<std::string> line =
        read_line(pipe_, io, kLongestRequestLine, ::GetTickCount64() + kRequestMilliseconds, stop_);
    if (!line) return;
    const std::optional<CommandLine::Request> request = request_of_line(*line);
    if (!request) return;  // not one of ours: no answer
    if (client_user_sid(pipe_) != user_sid_) {
        log_pipe("a request on the command line's pipe from another user was refused");
        return;
    }
    const std::string answer = answer_line(answer_on_owner_thread(*request));
    const ULONGLONG deadline = ::GetTickCount64() + kDeliveryMilliseconds;
    if (!write_all(pipe_, io, answer, deadline)) return;
    // The client closes once it has read the answer; disconnecting before would throw away
    // what it has not read yet. This wait ignores the stop, so that --quit's answer arrives. A
    // client that keeps writing is dropped at the deadline or after a few bytes, whichever comes
    // first: reads that complete at once never wait, so the deadline is checked on each pass,
    // or such a client would hold the only pipe instance and the program's exit.
    char rest[256];
    DWORD drained = 0;
    DWORD got = 0;
    while (remaining(deadline) > 0 && drained < kMostBytesAfterTheAnswer &&
           overlapped(pipe_, io, deadline, nullptr, got,
                      [&] { return ::ReadFile(pipe_, rest, sizeof rest, nullptr, &io) != 0; }) &&
           got > 0) {
        drained += got;
    }
}

AskOutcome ask_running_copy(const CopyChannel& channel, CommandLine::Request request,
                            RequestAnswer& answer, DWORD timeout_ms) {
    const HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, channel.mutex.c_str());
    if (mutex == nullptr) {
        // No copy holds it; a mutex we may not open (another user's in this session) is theirs.
        return AskOutcome::NotRunning;
    }
    ::CloseHandle(mutex);

    const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    while (pipe == INVALID_HANDLE_VALUE) {
        // Identification level: the copy may read who asks, never act as them.
        pipe = ::CreateFileW(channel.pipe.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0,
                             nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                             nullptr);
        if (pipe != INVALID_HANDLE_VALUE) break;
        const DWORD error = ::GetLastError();
        if (remaining(deadline) == 0) return AskOutcome::NoAnswer;
        if (error == ERROR_PIPE_BUSY) {
            // Another start is being served: wait for the pipe to be free.
            ::WaitNamedPipeW(channel.pipe.c_str(), static_cast<DWORD>(remaining(deadline)));
        } else if (error == ERROR_FILE_NOT_FOUND) {
            ::Sleep(50);  // the copy is starting: it makes the pipe once its window is up
        } else {
            return AskOutcome::NoAnswer;  // denied: not a pipe of this user's
        }
    }
    const OwnedHandle owned(pipe);
    const std::string own_sid = own_user_sid();
    if (own_sid.empty() || pipe_owner_sid(pipe) != own_sid) {
        log_pipe("the command line's pipe belongs to another user; nothing was sent");
        return AskOutcome::NoAnswer;
    }
    OVERLAPPED io{};
    io.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (io.hEvent == nullptr) return AskOutcome::NoAnswer;
    const OwnedHandle io_event(io.hEvent);
    if (!write_all(pipe, io, request_line(request), deadline)) return AskOutcome::NoAnswer;
    const std::optional<std::string> line =
        read_line(pipe, io, kLongestAnswerLine, deadline, nullptr);
    if (!line) return AskOutcome::NoAnswer;
    const std::optional<RequestAnswer> read = answer_of_line(*line);
    if (!read) return AskOutcome::NoAnswer;
    answer = *read;
    return AskOutcome::Answered;
}

}  // namespace pelmorand
