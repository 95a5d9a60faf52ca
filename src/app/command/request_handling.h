#pragma once

#include <functional>

#include "app/command/command_line.h"
#include "app/command/request_protocol.h"

namespace pelmorand {

class MainWindowModel;

// What the running copy does for a request of a later start's command line, through its window
// model, on the thread that owns the model:
// - Run starts a run as RUN does (a run that is on stays on); refused with status 4 while a click
//   position waits for Enter, as the run would move the pointer away from it;
// - Stop ends the run that is on, without the beep of the user's movement;
// - Status changes nothing;
// each of these answers 0 and the status line ("idle", "running since HH:MM:SS", ...), after
// `show_model` has brought the window up to date. Quit answers 0 "closing" and calls
// `close_after_answer`, which closes the program as Exit does once the answer has gone.
RequestAnswer answer_request(CommandLine::Request request, MainWindowModel& model,
                             const std::function<void()>& show_model,
                             const std::function<void()>& close_after_answer);

}  // namespace pelmorand
