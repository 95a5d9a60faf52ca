// Starts the Windows program: one copy per session, the desktop backend, the window models and
// the native windows, then the message loop until the last window has closed.
#include <windows.h>
#include <commctrl.h>

#include "pelmorand/version.h"
#include "platform/win32/wide_text.h"
#include "desktop/win32/win32_desktop.h"
#include "ui/main_window_model.h"
#include "ui/win32/main_window_win32.h"
#include "ui/win32/secondary_windows_win32.h"

namespace {

// A second copy would take the first one's pointer moves for the user's and write the same
// surf.ini: it brings the first one's window to the front and ends.
bool another_copy_runs() {
    static HANDLE mutex = ::CreateMutexW(nullptr, FALSE, L"Local\\Pelmorand.OneCopyPerSession");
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
    pelmorand::win32::request_dpi_awareness();
    if (another_copy_runs()) {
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
    // The load restores surf.ini into the controls before the window is first seen.
    model.start_up();
    window.sync();
    window.show_centred();

    MSG message;
    for (;;) {
        if (window.handle() == nullptr && !windows.any_open()) {
            break;  // the last window has closed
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
