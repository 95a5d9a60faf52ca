#include "tests/e2e/support/mover_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "tests/e2e/support/wait.h"

namespace pelmorand::e2e {
namespace {

using namespace std::chrono_literals;

// The main window's client area and RUN button, in twips (1/1440 inch). The window draws them
// at the screen's DPI below its menu bar.
constexpr double kClientWidthTwips = 6255;
constexpr double kClientHeightTwips = 7950;
constexpr double kRunLeft = 4560, kRunTop = 7080, kRunWidth = 1455, kRunHeight = 615;

bool same_place(const WindowInfo& a, const WindowInfo& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Runs `use` on the image of a rectangle of the root window.
template <typename Use>
void with_image(XDisplay& display, int x, int y, int width, int height, Use&& use) {
    XImage* image = XGetImage(display.raw(), display.root(), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        throw std::runtime_error("cannot read the screen's pixels");
    }
    use(*image);
    XDestroyImage(image);
}

}  // namespace

std::string ini_number(long value) {
    return value < 0 ? std::to_string(value) + " " : " " + std::to_string(value) + " ";
}

// ---- Spiral ----

Spiral Spiral::for_screen(Point screen) {
    Spiral s;
    // The program rounds half the size to the nearest integer, ties to even, as nearbyint does.
    s.centre_x = std::nearbyint(screen.x / 2.0);
    s.centre_y = std::nearbyint(screen.y / 2.0);
    s.max_radius = static_cast<int>(std::nearbyint(s.centre_y * 0.9));
    s.outer_radius = (s.max_radius / 10 + 1) * 10;
    return s;
}

double Spiral::distance(Point p) const {
    return std::hypot(p.x - centre_x, p.y - centre_y);
}

bool Spiral::on_circle(Point p) const {
    const double r = distance(p);
    const double nearest = 10 * std::round(r / 10);
    return std::abs(r - nearest) <= 1.0 && nearest >= 10 && nearest <= outer_radius;
}

double Spiral::angle(Point p) const {
    return std::atan2(p.y - centre_y, p.x - centre_x);
}

// ---- screen pixels ----

std::vector<unsigned long> screen_pixels(XDisplay& display, int x, int y, int width, int height) {
    std::vector<unsigned long> pixels;
    with_image(display, x, y, width, height, [&](XImage& image) {
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                pixels.push_back(XGetPixel(&image, column, row));
            }
        }
    });
    return pixels;
}

std::vector<std::pair<int, int>> dark_column_runs(XDisplay& display, int x, int y, int width,
                                                  int height, int min_gap) {
    std::vector<bool> dark(static_cast<size_t>(width), false);
    with_image(display, x, y, width, height, [&](XImage& image) {
        const auto channel = [](unsigned long pixel, unsigned long mask) {
            if (mask == 0) {
                return 0.0;
            }
            int shift = 0;
            while (((mask >> shift) & 1UL) == 0) {
                ++shift;
            }
            return static_cast<double>((pixel & mask) >> shift) /
                   static_cast<double>(mask >> shift);
        };
        for (int column = 0; column < width; ++column) {
            for (int row = 0; row < height; ++row) {
                const unsigned long pixel = XGetPixel(&image, column, row);
                const double luminance = 0.3 * channel(pixel, image.red_mask) +
                                         0.59 * channel(pixel, image.green_mask) +
                                         0.11 * channel(pixel, image.blue_mask);
                if (luminance < 0.4) {
                    dark[static_cast<size_t>(column)] = true;
                    break;
                }
            }
        }
    });
    std::vector<std::pair<int, int>> runs;
    for (int column = 0; column < width; ++column) {
        if (!dark[static_cast<size_t>(column)]) {
            continue;
        }
        if (!runs.empty() && column + x - runs.back().second <= min_gap) {
            runs.back().second = column + x;
        } else {
            runs.push_back({column + x, column + x});
        }
    }
    return runs;
}

// ---- RunningProgramTest ----

void RunningProgramTest::SetUp() {
    if (test_display_name().empty()) {
        GTEST_FAIL() << kNoTestDisplay;
    }
    if (ProgramUnderTest::built_program().empty()) {
        GTEST_SKIP() << "this build has no program (PELMORAND_GUI off?)";
    }
    user_ = std::make_unique<XDisplay>();
    bells_ = std::make_unique<BellCounter>();
    program_ = std::make_unique<ProgramUnderTest>();
    user_->move_pointer(kRestingPlace.x, kRestingPlace.y);
}

void RunningProgramTest::write_surf_ini(const std::vector<std::string>& lines) {
    program_->write_file("surf.ini", surf_ini_text(lines));
}

void RunningProgramTest::start_and_wait_for_window() {
    program_->start();
    ASSERT_TRUE(wait_until([&] { return main_window().shown_normal(); }, 20s))
        << "the main window did not appear";
    // The window centres itself once it is first shown: wait until it has kept its place for
    // three readings in a row, a quarter of a second apart.
    WindowInfo last = main_window();
    int unchanged = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            const WindowInfo now = main_window();
            unchanged = same_place(now, last) ? unchanged + 1 : 0;
            last = now;
            return unchanged >= 3;
        },
        10s, 250ms))
        << "the main window keeps moving";
}

int RunningProgramTest::client_top() {
    const WindowInfo w = main_window();
    const double scale = w.width / kClientWidthTwips;  // pixels per twip
    return w.y + w.height - static_cast<int>(std::lround(kClientHeightTwips * scale));
}

Point RunningProgramTest::control_centre(double left, double top, double width, double height) {
    const WindowInfo w = main_window();
    const double scale = w.width / kClientWidthTwips;
    return {w.x + static_cast<int>(std::lround((left + width / 2) * scale)),
            client_top() + static_cast<int>(std::lround((top + height / 2) * scale))};
}

void RunningProgramTest::click_at(Point p) {
    user_->move_pointer(p.x, p.y);
    user_->click();
}

void RunningProgramTest::click_run() {
    click_at(control_centre(kRunLeft, kRunTop, kRunWidth, kRunHeight));
}

std::vector<PointerSample> RunningProgramTest::sample_moving_pointer(
    size_t count, std::chrono::milliseconds at_least, unsigned long* max_idle_ms) {
    std::vector<PointerSample> samples;
    *max_idle_ms = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto give_up = start + at_least + 30s;
    while (std::chrono::steady_clock::now() < give_up &&
           (samples.size() < count || std::chrono::steady_clock::now() < start + at_least)) {
        const Point p = user_->pointer();
        *max_idle_ms = std::max(*max_idle_ms, user_->idle_ms());
        if (samples.empty() || samples.back().at != p) {
            samples.push_back({p, std::chrono::steady_clock::now()});
        }
        std::this_thread::sleep_for(5ms);
    }
    return samples;
}

}  // namespace pelmorand::e2e
