#include "tests/wayland/support/program_on_gnome.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/wayland/support/portal_dialog.h"
#include "tests/wayland/support/program_accessibility.h"
#include "tests/wayland/support/window_pictures.h"

namespace pelmorand::wayland_e2e {

using namespace std::chrono_literals;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

namespace {

// In a GNOME Shell session (scripts/with-gnome-session.sh --shell): the top of the primary
// monitor's work area, which the top bar ends, asked of the shell itself; 0 without a shell.
int work_area_top() {
    const char* shell = std::getenv("PELMORAND_GNOME_SHELL");
    if (shell == nullptr || std::string(shell) != "1") {
        return 0;
    }
    QDBusMessage eval = QDBusMessage::createMethodCall(
        "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval");
    eval << QString("Main.layoutManager.getWorkAreaForMonitor(Main.layoutManager.primaryIndex).y");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(eval, QDBus::Block, 10000);
    const QList<QVariant> answer = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || answer.size() != 2 ||
        !answer[0].toBool()) {
        return -1;
    }
    bool number = false;
    const int top = answer[1].toString().toInt(&number);
    return number ? top : -1;
}

// A channel difference that counts as a change of the picture (gradients and the overlay's
// near transparency stay under it).
constexpr int kPictureTolerance = 12;
// The main window takes about 300 × 420 pixels on the virtual monitor; at least a third of them
// differ from the empty desktop while it shows, even when Mutter shades it. (Messages of the
// program and the portal's dialog, which may take as much room, are told apart otherwise.)
constexpr long kWindowPixels = 40000;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

void ProgramOnGnomeTest::SetUp() {
    ASSERT_TRUE(in_gnome_session())
        << "run inside the headless GNOME session: scripts/with-gnome-session.sh ctest -L wayland";
    ASSERT_FALSE(e2e::ProgramUnderTest::built_program().empty()) << "this build has no program";
    switch_accessibility_on();
    work_area_top_ = work_area_top();
    ASSERT_GE(work_area_top_, 0) << "GNOME Shell does not say where its work area begins";
    robot_ = std::make_unique<GnomeRobot>();
    user_ = std::make_unique<GnomeRobot>(false);
    robot_->move_to(kRestingPlace);
    ASSERT_TRUE(wait_until([&] { return robot_->pointer() == kRestingPlace; }, 10s))
        << "the pointer does not read back";
    // The portal keeps a dialog up after the program that asked has ended (an earlier case's
    // program may have asked again as it ended): the user closes it.
    if (portal_share_button(robot_->frame())) {
        ASSERT_TRUE(refuse_portal_dialog(*robot_, 1s)) << "a portal dialog of an earlier case stays";
        robot_->move_to(kRestingPlace);
    }
    // The empty desktop: a window of an earlier case may take a moment to go.
    const std::optional<Frame> settled = robot_->settled_frame(10s, kPictureTolerance);
    ASSERT_TRUE(settled.has_value()) << "the desktop does not settle";
    desktop_ = *settled;
    sounds_ = std::make_unique<SoundWatch>();
    a11y_ = std::make_unique<AccessibleTree>();
    program_ = std::make_unique<e2e::ProgramUnderTest>();
}

void ProgramOnGnomeTest::TearDown() {
    if (HasFailure() && robot_) {
        // A case of a table is named "Case/Row": one file name all the same.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        const std::string picture = "/tmp/pelmorand-wayland-" + name + ".ppm";
        robot_->frame().save_ppm(picture);
        std::cerr << "the monitor's last picture: " << picture << "\n";
    }
    program_.reset();
}

std::string ProgramOnGnomeTest::given_settings(const Settings& settings) {
    const std::string bytes = e2e::surf_ini_bytes(settings);
    program_->write_file("surf.ini", bytes);
    return bytes;
}

e2e::ProgramUnderTest::Launch ProgramOnGnomeTest::program_launch() const {
    e2e::ProgramUnderTest::Launch launch;
    launch.display = "";  // no X display: a Wayland client only
    launch.extra_environment = {
        "XDG_RUNTIME_DIR=" + env("XDG_RUNTIME_DIR"),
        "WAYLAND_DISPLAY=" + env("WAYLAND_DISPLAY"),
        "DBUS_SESSION_BUS_ADDRESS=" + env("DBUS_SESSION_BUS_ADDRESS"),
        "XDG_SESSION_TYPE=wayland",
        "XDG_CURRENT_DESKTOP=GNOME",
        "QT_QPA_PLATFORM=wayland",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
        // The overlay's course (where the pointer came in, moved and was taken), printed with
        // the program's output when a case fails.
        "QT_LOGGING_RULES=pelmorand.capture.debug=true",
    };
    return launch;
}

void ProgramOnGnomeTest::start_and_wait_for_window() {
    program_->start(program_launch());
    ASSERT_TRUE(main_window_appears()) << program_->output();
}

bool ProgramOnGnomeTest::main_window_shows() {
    const Frame now = robot_->frame();
    return !portal_share_button(now) &&
           now.count_changed(desktop_, kPictureTolerance) >= kWindowPixels &&
           !program_message_box();
}

bool ProgramOnGnomeTest::picture_shows_a_window() {
    return robot_->frame().count_changed(desktop_, kPictureTolerance) >= kWindowPixels;
}

AssertionResult ProgramOnGnomeTest::main_window_appears(std::chrono::milliseconds within) {
    if (!wait_until([&] { return main_window_shows(); }, within, 100ms)) {
        return AssertionFailure() << "no main window on the monitor ("
                                  << robot_->frame().count_changed(desktop_, kPictureTolerance)
                                  << " pixels differ from the empty desktop)";
    }
    return AssertionSuccess();
}

AssertionResult ProgramOnGnomeTest::main_window_goes_away(std::chrono::milliseconds within) {
    if (!wait_until([&] { return !main_window_shows(); }, within, 100ms)) {
        return AssertionFailure() << "the main window stayed on the monitor";
    }
    return AssertionSuccess();
}

bool ProgramOnGnomeTest::capture_overlay_shows() {
    // The hint's pale yellow band, a line of text high, centred at the top: nearly opaque, so
    // whatever lies under it shifts its colour only a little, but the compositor may shade the
    // whole window a little too (seen as (222, 226, 205) on a loaded machine). The window's grey
    // and white stay outside this range by their blue.
    return capture_hint_band(robot_->frame()).has_value();
}

std::optional<Rect> ProgramOnGnomeTest::capture_hint_band(const Frame& picture) {
    return picture.find(kCaptureHintColour, kCaptureHintTolerance, 3000,
                        Rect{0, 0, picture.width, 100});
}

bool ProgramOnGnomeTest::capture_overlay_settled(const Frame& picture) const {
    // Mutter zooms a new window in from its centre; until it stands at full size the hint band's
    // top edge lies lower than the row the overlay draws it on. The edge is read across the
    // middle of the monitor, where only the band is: pale pixels of a window below the overlay
    // (the main window may stand at the top) never fill a whole stretch of a row.
    const auto row_of_band = [&](int y) {
        constexpr int kStretch = 200;
        return picture
            .find(kCaptureHintColour, kCaptureHintTolerance, kStretch - 10,
                  Rect{picture.width / 2 - kStretch / 2, y, kStretch, 1})
            .has_value();
    };
    const int top = work_area_top_ + kCaptureHintTop;
    return row_of_band(top) && row_of_band(top + 3) && !row_of_band(top - 1);
}

std::optional<Frame> ProgramOnGnomeTest::capture_overlay_at_rest(
    std::chrono::milliseconds within) {
    // The stream's newest picture, looked at often, for the first half of the time. Under load
    // the stream may keep showing a step of the zoom that the screen has long left behind (the
    // last step's picture never sent, nothing redrawn after it): a new recording shows the
    // screen as it is.
    const auto deadline = std::chrono::steady_clock::now() + within;
    std::optional<Frame> at_rest;
    wait_until(
        [&] {
            Frame now = robot_->frame();
            if (!capture_overlay_settled(now)) {
                return false;
            }
            at_rest = std::move(now);
            return true;
        },
        within / 2);
    while (!at_rest && std::chrono::steady_clock::now() < deadline) {
        Frame fresh = robot_->fresh_frame();
        if (capture_overlay_settled(fresh)) {
            std::fprintf(stderr, "the overlay stood at rest in a new recording only: the stream's "
                                 "newest picture was a step behind the screen\n");
            at_rest = std::move(fresh);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    return at_rest;
}

void ProgramOnGnomeTest::capture_on_the_overlay_stores_the_pointed_position() {
    given_settings({.autorun_disabled = true, .info_window_hidden = true});
    start_and_wait_for_window();
    const Point spot{1100, 850};
    const Frame before = robot_->frame();
    ASSERT_TRUE(press_control(layout::Role::PositionButton, 2));
    ASSERT_TRUE(wait_until([&] { return capture_overlay_shows(); }, 10s))
        << "no overlay with its hint came up";
    // The user points once the overlay stands still: a pointer that comes to rest while the
    // desktop still zooms the new window in is reported where the growing picture had it.
    const std::optional<Frame> overlaid = capture_overlay_at_rest(12s);
    if (!overlaid) {
        const Frame last = robot_->fresh_frame();
        last.save_ppm("/tmp/pelmorand-wayland-overlay-unsettled.ppm");
        FAIL() << "the overlay's hint never came to rest at the top of the monitor (its band: "
               << describe(capture_hint_band(last).value_or(Rect{}))
               << "; picture in /tmp/pelmorand-wayland-overlay-unsettled.ppm)";
    }
    // The user must see what to point at: below its hint, the overlay only tints the desktop
    // (the empty desktop's part of the monitor is compared; the compositor may shade the main
    // window, which has lost the focus).
    long desktop_pixels = 0;
    long hidden = 0;
    for (int y = 100; y < overlaid->height; ++y) {
        for (int x = 0; x < overlaid->width; ++x) {
            const auto was = before.rgb(x, y);
            const auto empty = desktop_.rgb(x, y);
            const auto now = overlaid->rgb(x, y);
            bool desktop_there = true;
            bool changed = false;
            for (int c = 0; c < 3; ++c) {
                desktop_there = desktop_there && std::abs(was[c] - empty[c]) <= 4;
                changed = changed || std::abs(now[c] - was[c]) > 24;
            }
            desktop_pixels += desktop_there ? 1 : 0;
            hidden += desktop_there && changed ? 1 : 0;
        }
    }
    ASSERT_GT(desktop_pixels, 500000L) << "the main window covers most of the monitor";
    EXPECT_LT(hidden, desktop_pixels / 100)
        << hidden << " of " << desktop_pixels << " pixels of the desktop changed under the "
        << "overlay: it hides the desktop";
    if (HasFailure()) {
        overlaid->save_ppm("/tmp/pelmorand-wayland-overlay.ppm");
    }
    user_->move_to(spot);
    ASSERT_TRUE(wait_until([&] { return robot_->pointer() == spot; }, 5s));
    user_->wake_keyboard();
    // Enter; a person who sees the overlay stay presses it once more. (A second Enter after the
    // overlay has gone would land in the main window.)
    user_->tap_key(kKeyReturn);
    if (!wait_until([&] { return !capture_overlay_shows(); }, 3s)) {
        user_->tap_key(kKeyReturn);
    }
    ASSERT_TRUE(wait_until([&] { return !capture_overlay_shows(); }, 10s))
        << "Enter on the overlay did not end the capture";
    ASSERT_TRUE(main_window_appears(10s));
    ASSERT_TRUE(choose_save_options());
    EXPECT_TRUE(settings_saved_as(e2e::surf_ini_bytes(
        {.positions = {{2, spot}}, .autorun_disabled = true, .info_window_hidden = true})));
}

std::optional<AccessibleTree::Node> ProgramOnGnomeTest::program_application() {
    return wayland_e2e::program_application(*a11y_);
}

std::optional<AccessibleTree::Node> ProgramOnGnomeTest::program_message_box() {
    return wayland_e2e::program_message_box(*a11y_);
}

std::optional<std::vector<std::string>> ProgramOnGnomeTest::program_message() {
    return wayland_e2e::program_message(*a11y_);
}

AssertionResult ProgramOnGnomeTest::answer_the_run(bool grant, std::chrono::milliseconds within,
                                                   std::vector<std::string>* messages) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        if (portal_share_button(robot_->frame())) {
            return grant ? accept_portal_dialog(*robot_, 5s) : refuse_portal_dialog(*robot_, 5s);
        }
        if (const auto box = program_message_box()) {
            const std::vector<std::string> texts = a11y_->names_under(*box);
            if (messages != nullptr) {
                messages->insert(messages->end(), texts.begin(), texts.end());
            }
            if (AssertionResult pressed = acknowledge_program_message(); !pressed) {
                return pressed;
            }
            continue;
        }
        wait_until([] { return false; }, 200ms, 200ms);
    }
    return AssertionFailure() << "no portal dialog came up";
}

AssertionResult ProgramOnGnomeTest::acknowledge_program_message() {
    return wayland_e2e::acknowledge_program_message(*a11y_);
}

AssertionResult ProgramOnGnomeTest::grant_the_run(std::chrono::milliseconds within,
                                                  std::vector<std::string>* messages) {
    return answer_the_run(true, within, messages);
}

AssertionResult ProgramOnGnomeTest::refuse_the_run(std::chrono::milliseconds within,
                                                   std::vector<std::string>* messages) {
    return answer_the_run(false, within, messages);
}

AssertionResult ProgramOnGnomeTest::press_accessible(const std::string& role,
                                                     const std::string& caption,
                                                     const std::string& called) {
    return press_program_accessible(*a11y_, role, caption, called);
}

AssertionResult ProgramOnGnomeTest::press_control(layout::Role role, int index) {
    return press_accessible("push button", layout::main_window_control(role, index).caption, "button");
}

AssertionResult ProgramOnGnomeTest::choose_save_options() { return choose_menu_entry("Save options"); }

AssertionResult ProgramOnGnomeTest::choose_menu_entry(const std::string& caption) {
    return press_accessible("menu item", caption, "menu entry");
}

std::optional<Point> ProgramOnGnomeTest::move_the_mouse_until_the_run_stops() {
    int step = 0;
    const bool restored = wait_until(
        [&] {
            user_->move_by(step++ % 2 == 0 ? 3 : -3, 2);
            return main_window_shows();
        },
        15s, 150ms);
    if (!restored) {
        return std::nullopt;
    }
    return robot_->pointer();
}

AssertionResult ProgramOnGnomeTest::settings_saved_as(const std::string& bytes,
                                                      std::chrono::milliseconds within) {
    if (!wait_until([&] { return program_->read_file("surf.ini") == bytes; }, within)) {
        return AssertionFailure() << "surf.ini holds\n" << program_->read_file("surf.ini").value_or("(none)")
                                  << "\nnot\n" << bytes;
    }
    return AssertionSuccess();
}

int ProgramOnGnomeTest::beeps() const {
    return sounds_->count();
}

}  // namespace pelmorand::wayland_e2e
