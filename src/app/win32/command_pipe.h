#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/command/request_protocol.h"

namespace pelmorand {

// Where the one copy of the program in a user's session is found: the mutex it holds for its
// whole life and the named pipe it answers the command line's requests on. The mutex lives in
// the session's own name space; the pipe's name space is shared by all sessions and users, so its
// name carries both the user's SID and the session.
struct CopyChannel {
    std::wstring mutex;  // Local\Pelmorand.OneCopyPerSession
    std::wstring pipe;   // \\.\pipe\Pelmorand.<user's SID>.<session>
};

// The channel of this process's user and session; nullopt (logged) when the user's SID cannot be
// read.
std::optional<CopyChannel> session_channel();

// Answers the requests of later starts on the channel's pipe, one at a time, on a thread of its
// own. Each request is handed to `answer` on the thread that made the server, through a
// message-only window (so it runs in that thread's message loop, like a click), and the answer
// is written back on the pipe. Only local starts of the same user are served: the pipe's DACL
// admits this user alone, remote clients are rejected, the client's identity is checked after its
// request has been read, and the pipe is made as the first instance of its name, so a pipe another
// user made first under that name is found at once (and nothing is served).
class CommandPipeServer {
public:
    using Answer = std::function<RequestAnswer(CommandLine::Request)>;

    // Listens at once; a failure is logged and leaves listening() false.
    CommandPipeServer(const CopyChannel& channel, Answer answer);
    // Stops listening. An answer already handed over is still delivered (within a second).
    ~CommandPipeServer();
    CommandPipeServer(const CommandPipeServer&) = delete;
    CommandPipeServer& operator=(const CommandPipeServer&) = delete;

    bool listening() const { return worker_.joinable(); }

private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l);
    void serve();
    void serve_connection(OVERLAPPED& io);
    RequestAnswer answer_on_owner_thread(CommandLine::Request request);

    Answer answer_;
    HWND messages_ = nullptr;  // the message-only window on the creating thread
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    HANDLE stop_ = nullptr;  // set by the destructor
    std::string user_sid_;   // the SID a client must run as
    std::thread worker_;
};

// Sends `request` to the copy that holds `channel` and waits up to `timeout_ms` for its answer
// (set when the outcome is Answered). NotRunning when no copy holds the mutex; NoAnswer when one
// does but no answer came in time, or the pipe under the channel's name is not this user's.
AskOutcome ask_running_copy(const CopyChannel& channel, CommandLine::Request request,
                            RequestAnswer& answer, DWORD timeout_ms = 3000);

}  // namespace pelmorand
