// The yardstick for the idle benchmark under Wine: the least a Win32 program can do for the
// same effect as Pelmorand, with no window and no message loop.
//   bare_sendinput_loop watch SECONDS   reads the pointer with GetCursorPos every 100 ms, as the
//                                       idle watch does
//   bare_sendinput_loop move SECONDS    moves the pointer on a circle about the primary screen's
//                                       centre every 50 ms with an absolute SendInput over the
//                                       virtual desktop, reading it back once per step as the
//                                       run's movement check does
#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// SendInput's absolute coordinates: 0..65535 over the virtual desktop.
LONG normalised(int at, int origin, int extent) {
    return static_cast<LONG>(std::lround((at - origin) * 65535.0 / (extent > 1 ? extent - 1 : 1)));
}

void move_to(int x, int y) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = normalised(x, ::GetSystemMetrics(SM_XVIRTUALSCREEN),
                             ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
    input.mi.dy = normalised(y, ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                             ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    if (::SendInput(1, &input, sizeof input) != 1) {
        std::fprintf(stderr, "bare_sendinput_loop: SendInput failed (%lu)\n", ::GetLastError());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool moving = argc > 1 && std::strcmp(argv[1], "move") == 0;
    if (argc < 2 || (!moving && std::strcmp(argv[1], "watch") != 0)) {
        std::fprintf(stderr, "usage: bare_sendinput_loop watch|move [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 60.0;
    const auto interval = std::chrono::milliseconds(moving ? 50 : 100);
    const int centre_x = ::GetSystemMetrics(SM_CXSCREEN) / 2;
    const int centre_y = ::GetSystemMetrics(SM_CYSCREEN) / 2;

    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    double angle = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        POINT at{};
        ::GetCursorPos(&at);
        if (moving) {
            angle += 0.15;
            move_to(centre_x + static_cast<int>(100 * std::cos(angle)),
                    centre_y + static_cast<int>(100 * std::sin(angle)));
        }
        next += interval;
        std::this_thread::sleep_until(next);
    }
    return 0;
}
