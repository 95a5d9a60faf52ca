// Starts the Windows program: one copy per session, the desktop backend, the window models and
// the native windows, then the message loop until the last window has closed.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/command/request_handling.h"
#include "app/win32/after_answer.h"
#include "app/win32/command_line_win32.h"
#include "app/win32/command_pipe.h"
#include "desktop/win32/win32_desktop.h"
#include "desktop/win32/win32_login_start.h"
#include "pelmorand/version.h"
#include "platform/win32/wide_text.h"
#include "ui/main_window_model.h"
#include "ui/win32/main_window_win32.h"
#include "ui/win32/preferences_window_win32.h"
#include "ui/win32/secondary_windows_win32.h"
#include "ui/win32/tray_icon_win32.h"

namespace {

// A second copy would take the first one's pointer moves for the user's and write the same
// surf.ini: it brings the first one's window to the front and ends.
bool another_copy_runs(const std::wstring& mutex_name) {
    static HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutex_name.c_str());
    if (mutex == nullptr || ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    if (const HWND first = ::FindWindowW(pelmorand::Win32MainWindow::kClassName, nullptr)) {
        if (::IsIconic(first)) ::ShowWindow(first, SW_RESTORE);
        ::SetForegroundWindow(first);
    }
    return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // The command line is read first: --help, --version and the requests to a running copy end
    // here, without a window (and without a word on stderr from the window's set-up).
    const pelmorand::CommandLine command_line =
        pelmorand::parse_command_line(pelmorand::program_arguments());
    const std::optional<pelmorand::CopyChannel> channel = pelmorand::session_channel();
    if (const std::optional<int> status = pelmorand::follow_command_line(command_line, channel)) {
        return *status;
    }
    pelmorand::win32::request_dpi_awareness();
    if (another_copy_runs(channel ? channel->mutex : L"Local\\Pelmorand.OneCopyPerSession")) {
        return 0;
    }
    INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    if (!::InitCommonControlsEx(&common)) {
        pelmorand::log_win32_failure("InitCommonControlsEx");
    }

    pelmorand::Win32Desktop desktop;
    pelmorand::Win32SecondaryWindows windows(desktop.bundle().program_files);
    pelmorand::MainWindowModel model(desktop.bundle(), windows);
    windows.attach(model.state());
    pelmorand::Win32MainWindow window(model);
    if (!window.create(instance)) {
        desktop.bundle().dialogs.message_box("The main window could not be opened.",
                                             pelmorand::kWindowTitle);
        return 1;
    }
    // The Preferences window, and the tray icon whose showing it may change.
    pelmorand::Win32LoginStart login_start(pelmorand::Win32LoginStart::running_program());
    std::unique_ptr<pelmorand::Win32TrayIcon> tray;
    pelmorand::Win32PreferencesWindowOpener preferences([&model, &login_start, &tray] {
        return std::make_unique<pelmorand::PreferencesWindowModel>(
            model.preferences(), login_start,
            [&model, &tray](const pelmorand::Preferences& chosen, std::string& error) {
                const bool saved = model.set_preferences(chosen, &error);
                tray->follow_preference();
                return saved;
            });
    });
    window.on_preferences([&preferences] { preferences.show(); });
    tray = std::make_unique<pelmorand::Win32TrayIcon>(
        model, pelmorand::Win32TrayIcon::Hooks{
                   [&window] { window.bring_to_front(); }, [&preferences] { preferences.show(); },
                   [&window] {
                       // As Exit does, and the program ends even with another window open.
                       if (window.handle() != nullptr) {
                           ::SendMessageW(window.handle(), WM_CLOSE, 0, 0);
                       }
                       ::PostQuitMessage(0);
                   },
                   [&window] { window.sync(); }});
    tray->create(instance);

    // The load restores surf.ini and pelmorand.ini before the window is first seen.
    model.start_up();
    for (const std::string& problem : model.preference_problems()) {
        std::fprintf(stderr, "pelmorand: %s\n", problem.c_str());
    }
    window.sync();
    window.show_centred();
    // Later starts' requests (--run, --stop, --status, --quit), answered in this message loop.
    std::optional<pelmorand::CommandPipeServer> requests;
    if (channel) {
        requests.emplace(*channel, [&model, &window](pelmorand::CommandLine::Request request) {
            pelmorand::RequestReply reply = pelmorand::answer_request(
                request, model, [&window] { window.sync(); },
                [&window] {
                    // The window closes as with Exit (nothing saved), then the loop ends even
                    // with another window open.
                    if (window.handle() != nullptr) {
                        ::PostMessageW(window.handle(), WM_CLOSE, 0, 0);
                    }
                    ::PostQuitMessage(0);
                });
            // What the request sets off (a run whose save fails shows a message box) waits until
            // the answer is on its way: the pipe's thread is not kept waiting for it.
            if (reply.then) pelmorand::run_after_answer(std::move(reply.then));
            return reply.answer;
        });
    }
    if (command_line.request == pelmorand::CommandLine::Request::Run) {
        model.request_run();  // --run with no copy running: this copy runs now its window is up
        window.sync();
    }
    tray->follow_preference();

    MSG message;
    for (;;) {
        if (window.handle() == nullptr) {
            // The tray's menu would act on a model that has ended.
            tray->remove();
            if (!windows.any_open()) break;  // the last window has closed
        }
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            break;
        }
        // Tab, the arrow keys and Enter move between the controls as in a dialog.
        const HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (root != nullptr && ::IsDialogMessageW(root, &message)) {
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
