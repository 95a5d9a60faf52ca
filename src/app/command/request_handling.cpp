#include "app/command/request_handling.h"

#include "ui/main_window_model.h"

namespace pelmorand {

RequestReply answer_request(CommandLine::Request request, MainWindowModel& model,
                            const std::function<void()>& show_model,
                            const std::function<void()>& close_program) {
    using Request = CommandLine::Request;
    switch (request) {
        case Request::Run:
            if (model.capture_pending()) {
                return {{4, "a click position waits for Enter to be captured; no run was started"},
                        {}};
            }
            if (model.running()) return {{0, model.status_line()}, {}};
            return {{0, "starting a run"}, [&model, show_model] {
                        model.request_run();
                        show_model();
                    }};
        case Request::Stop:
            if (!model.running()) return {{0, model.status_line()}, {}};
            return {{0, "ending the run"}, [&model, show_model] {
                        model.request_stop();
                        show_model();
                    }};
        case Request::Quit: return {{0, "closing"}, close_program};
        case Request::Status:
        case Request::None: break;
    }
    return {{0, model.status_line()}, {}};
}

}  // namespace pelmorand
