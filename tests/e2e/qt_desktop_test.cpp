// The Qt desktop on a real X server with openbox: the bell, the URL opener, the message box and
// the open-file dialog as a user meets them, and the clock, random sequence and folders.
#include "app/linux_desktop.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "links/web_address.h"
#include "tests/e2e/support/program_under_test.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

namespace pelmorand::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path url_log() {
    return fs::path(getenv("PELMORAND_URL_LOG"));
}

std::vector<std::string> logged_urls() {
    std::vector<std::string> lines;
    std::ifstream in(url_log());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Plays the user at a modal dialog of type T: once the dialog is shown and active, `act` looks
// at it and closes it, from the event loop that the dialog's exec() runs. A dialog still open
// after 20 s is rejected and the test fails, so a fault never hangs the run.
template <typename T>
class DialogPlayer {
public:
    explicit DialogPlayer(std::function<void(T*)> act) : act_(std::move(act)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { poll(); });
        poll_.start(20);
    }
    ~DialogPlayer() { poll_.stop(); }
    bool acted() const { return acted_; }

private:
    void poll() {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!acted_ && dialog != nullptr && dialog->isVisible() && dialog->isActiveWindow()) {
            acted_ = true;
            act_(dialog);
        } else if (std::chrono::steady_clock::now() > deadline_) {
            poll_.stop();
            ADD_FAILURE() << (acted_ ? "the dialog did not close" : "no active dialog appeared");
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* open = qobject_cast<QDialog*>(widget); open && open->isVisible()) {
                    open->reject();
                }
            }
        }
    }

    std::function<void(T*)> act_;
    QTimer poll_;
    bool acted_ = false;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + 20s;
};

class QtDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove(url_log());
        linux_desktop_ = std::make_unique<LinuxDesktop>();
    }

    Desktop desktop() { return linux_desktop_->bundle(); }

    XDisplay user_;
    std::unique_ptr<LinuxDesktop> linux_desktop_;
};

TEST_F(QtDesktopTest, BeepRingsTheXBellOnce) {
    BellCounter bells;
    desktop().sound.beep();
    EXPECT_TRUE(wait_until([&] { return bells.count() >= 1; }, 5s));
    EXPECT_EQ(bells.count(), 1);
}

// What the web-address rule makes of a link is the unit tests' (web_address_test.cpp), and the
// program's surfing reads every kind back from the opener (surfing_test.cpp); here: Qt's opener
// hands a checked address to xdg-open as one argument, byte for byte, whatever it holds.
TEST_F(QtDesktopTest, TheOpenerGetsACheckedAddressAsOneArgumentUnchanged) {
    const std::vector<std::string> links{
        "http://example.com/page?a=1&b=2",
        "http://example.com/a b;$(touch x)`id`|'q'",
        "https://example.com/{x}\"y\"?q=1&r=%20",
        "http://www.m\xc3\xbcller.de/K\xc3\xb6ln",
    };
    std::vector<std::string> expected;
    for (const std::string& link : links) {
        const std::optional<WebAddress> address = checked_web_address(link);
        ASSERT_TRUE(address) << link;
        EXPECT_TRUE(desktop().browser.open(*address)) << link;
        expected.push_back(address->text());
    }
    ASSERT_TRUE(wait_until([&] { return logged_urls().size() >= expected.size(); }, 10s))
        << "the xdg-open stub logged " << logged_urls().size() << " of " << expected.size();
    // Each open starts an opener of its own: they may log in any order.
    std::vector<std::string> logged = logged_urls();
    std::sort(logged.begin(), logged.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(logged, expected);
}

TEST_F(QtDesktopTest, MessageBoxShowsTitleAndLinesWithOnlyAnOkButtonAndClosesOnEnter) {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons;
    bool on_screen = false;
    DialogPlayer<QMessageBox> player([&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        on_screen = user_.window_info("Links").shown_normal();
        user_.press_key(XK_Return);  // the user closes it with the keyboard
        user_.release_key(XK_Return);
    });
    desktop().dialogs.message_box("File not found:\r/home/u/list.txt\r\nNo links <b>loaded</b>.", "Links");
    EXPECT_TRUE(player.acted());
    EXPECT_EQ(text.toStdString(), "File not found:\n/home/u/list.txt\nNo links <b>loaded</b>.");
    EXPECT_EQ(title.toStdString(), "Links");
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(on_screen) << "the box was not shown as a normal window on the X display";
}

TEST_F(QtDesktopTest, OpenFileDialogOffersTheFiltersWithTheFirstInForce) {
    const fs::path folder =
        fs::temp_directory_path() / ("pelmorand-dialog-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path chosen = folder / "bookmarks.html";
    std::ofstream(chosen) << "<a href=\"http://example.com/\">x</a>\n";

    QStringList filters;
    QString selected_filter;
    DialogPlayer<QFileDialog> player([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        selected_filter = dialog->selectedNameFilter();
        // The user types the file's path into the name box and confirms with Enter.
        auto* name_box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name_box == nullptr) {
            ADD_FAILURE() << "the dialog has no file name box";
            dialog->reject();
            return;
        }
        name_box->setText(QString::fromStdString(chosen.string()));
        name_box->setFocus();
        user_.press_key(XK_Return);
        user_.release_key(XK_Return);
    });
    const std::string answer = desktop().dialogs.open_file({
        {"all Linkfiles", {"*.html", "*.htm", "*.shtml", "*.txt"}},
        {"HTM HTML", {"*.html", "*.htm", "*.shtml"}},
        {"Text", {"*.txt"}},
    });
    EXPECT_EQ(filters, (QStringList{"all Linkfiles (*.html *.htm *.shtml *.txt)",
                                    "HTM HTML (*.html *.htm *.shtml)", "Text (*.txt)"}));
    EXPECT_EQ(selected_filter, filters.value(0));
    EXPECT_TRUE(player.acted());
    EXPECT_EQ(answer, chosen.string());
    fs::remove_all(folder);
}

TEST_F(QtDesktopTest, OpenFileDialogCancelledGivesAnEmptyPath) {
    DialogPlayer<QFileDialog> player([&](QFileDialog* dialog) {
        user_.press_key(XK_Escape);  // the user cancels with the keyboard
        user_.release_key(XK_Escape);
        (void)dialog;
    });
    EXPECT_EQ(desktop().dialogs.open_file({{"Text", {"*.txt"}}}), "");
    EXPECT_TRUE(player.acted());
}

TEST_F(QtDesktopTest, ClockStartsAtTheSecondsSinceLocalMidnightAndRunsOnSteadily) {
    const double before = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    SteadyClock fresh;
    const double first = fresh.seconds_since_start_day();
    const double after = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    if (after < before) {
        GTEST_SKIP() << "local midnight passed during the test";
    }
    EXPECT_GE(first, before - 0.001);
    EXPECT_LE(first, after + 0.001);
    EXPECT_TRUE(wait_until([&] { return fresh.seconds_since_start_day() >= first + 0.25; }, 5s));
    EXPECT_LT(fresh.seconds_since_start_day(), first + 5.0);
}

TEST_F(QtDesktopTest, RandomFractionsRepeatTheFixedSequenceOfEveryStart) {
    FixedSeedRandom second;
    for (int i = 0; i < 1000; ++i) {
        const float a = desktop().random.next_fraction();
        ASSERT_EQ(a, second.next_fraction()) << "at draw " << i;
        ASSERT_GE(a, 0.0F);
        ASSERT_LT(a, 1.0F);
    }
}

TEST_F(QtDesktopTest, ProgramFolderIsTheFolderOfTheExecutableWithoutTrailingSeparator) {
    const fs::path executable = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(desktop().program_files.program_folder(), executable.parent_path().string());
}

TEST_F(QtDesktopTest, FactoryChecksTheSessionAndMakesAWorkingDesktop) {
    const DesktopCheck check = check_desktop();
    EXPECT_TRUE(check.can_open_windows);
    EXPECT_EQ(check.problem, "");
    LinuxDesktop made;
    const ScreenRect monitor = made.bundle().screen.primary_monitor();
    EXPECT_EQ(monitor.width, user_.screen_size().x);
    EXPECT_EQ(monitor.height, user_.screen_size().y);
    made.bundle().pointer.move_to({77, 88});
    EXPECT_TRUE(wait_until([&] { return user_.pointer() == Point{77, 88}; }, 2s));
}

}  // namespace
}  // namespace pelmorand::e2e

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();  // listing needs no display
    }
    const std::string display = pelmorand::e2e::test_display_name();
    if (display.empty()) {
        std::cerr << pelmorand::e2e::kNoTestDisplay << "\n";
        return 1;
    }
    const std::string url_log = (std::filesystem::temp_directory_path() /
                                 ("pelmorand-urls-" + std::to_string(getpid()) + ".txt"))
                                    .string();
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("PELMORAND_URL_LOG", url_log.c_str(), 1);
    const char* path = getenv("PATH");
    setenv("PATH",
           (pelmorand::e2e::stub_bin_folder() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    std::string runtime =
        (std::filesystem::temp_directory_path() / "pelmorand-e2e-runtime-XXXXXX").string();
    if (mkdtemp(runtime.data()) != nullptr) {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // Qt wants one of its own, mode 0700
    }
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove(url_log);
    std::filesystem::remove_all(runtime);
    return result;
}
