#pragma once

#include <functional>

#include "app/command/command_line.h"
#include "app/command/request_protocol.h"

namespace pelmorand {

class MainWindowModel;

// The running copy's answer to a request, and what the request sets off. The channel sends the
// answer first and only then, outside its handler, calls `then`: an action that shows a message
// box (a run whose save fails) must neither hold the asking start nor outlive its connection.
struct RequestReply {
    RequestAnswer answer;
    std::function<void()> then;  // empty when the request changes nothing
};

// What the running copy does for a request of a later start's command line, through its window
// model, on the thread that owns the model:
// - Run starts a run as RUN does (a run that is on stays on); refused with status 4 while a click
//   position waits for Enter, as the run would move the pointer away from it;
// - Stop ends the run that is on, without the beep of the user's movement;
// - Status changes nothing and answers the status line ("idle", "running since HH:MM:SS", ...);
// - Quit answers "closing" and then calls `close_program`, which closes the program as Exit does.
// Run and Stop answer 0 and what they are about to do; once done, they call `show_model` to
// bring the window up to date.
RequestReply answer_request(CommandLine::Request request, MainWindowModel& model,
                            const std::function<void()>& show_model,
                            const std::function<void()>& close_program);

}  // namespace pelmorand
