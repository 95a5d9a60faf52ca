// The yardstick for the idle benchmark: the least a program can do to keep a desktop looking
// busy. It moves the pointer on a circle about the screen centre every 50 ms with XTest, reading
// it back once per step as the program's movement check does, and nothing else.
//   bare_xlib_loop SECONDS
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bare_xlib_loop: cannot open the X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int centre_x = DisplayWidth(display, screen) / 2;
    const int centre_y = DisplayHeight(display, screen) / 2;

    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    double angle = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        Window root_return = 0;
        Window child = 0;
        int x = 0;
        int y = 0;
        int wx = 0;
        int wy = 0;
        unsigned mask = 0;
        XQueryPointer(display, root, &root_return, &child, &x, &y, &wx, &wy, &mask);
        angle += 0.15;
        XTestFakeMotionEvent(display, screen, centre_x + static_cast<int>(100 * std::cos(angle)),
                             centre_y + static_cast<int>(100 * std::sin(angle)), CurrentTime);
        XSync(display, False);
        next += std::chrono::milliseconds(50);
        std::this_thread::sleep_until(next);
    }
    XCloseDisplay(display);
    return 0;
}
