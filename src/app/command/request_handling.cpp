#include "app/command/request_handling.h"

#include "ui/main_window_model.h"

namespace pelmorand {

RequestAnswer answer_request(CommandLine::Request request, MainWindowModel& model,
                             const std::function<void()>& show_model,
                             const std::function<void()>& close_after_answer) {
    using Request = CommandLine::Request;
    switch (request) {
        case Request::Run:
            if (model.request_run() == MainWindowModel::RunRequest::CapturePending) {
                return {4, "a click position waits for Enter to be captured; no run was started"};
            }
            show_model();
            break;
        case Request::Stop:
            model.request_stop();
            show_model();
            break;
        case Request::Quit: close_after_answer(); return {0, "closing"};
        case Request::Status:
        case Request::None: break;
    }
    return {0, model.status_line()};
}

}  // namespace pelmorand
