// The Win32 main window over a fake desktop, under Wine here: what its idle ticks send to the
// controls. A tick that changes nothing sends the buttons, check boxes and options nothing (each
// message to a themed button costs requests to Wine's server, ten ticks a second), and a change
// of the model still reaches the control that shows it.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "tests/support/fake_desktop.h"
#include "tests/support/recording_windows.h"
#include "ui/main_window_model.h"
#include "ui/win32/main_window_win32.h"

namespace pelmorand {
namespace {

// Counts the messages of the button family that the window's controls are sent on this thread.
class ButtonMessageCounter {
public:
    ButtonMessageCounter() {
        counter_ = this;
        hook_ = ::SetWindowsHookExW(WH_CALLWNDPROC, &ButtonMessageCounter::hook, nullptr,
                                    ::GetCurrentThreadId());
    }
    ~ButtonMessageCounter() {
        if (hook_ != nullptr) ::UnhookWindowsHookEx(hook_);
        counter_ = nullptr;
    }
    ButtonMessageCounter(const ButtonMessageCounter&) = delete;
    ButtonMessageCounter& operator=(const ButtonMessageCounter&) = delete;

    bool installed() const { return hook_ != nullptr; }
    int total() const {
        int sum = 0;
        for (const auto& [name, count] : counts_) sum += count;
        return sum;
    }
    int count(const std::string& name) const {
        const auto found = counts_.find(name);
        return found == counts_.end() ? 0 : found->second;
    }
    std::string listed() const {
        std::string text;
        for (const auto& [name, count] : counts_) text += name + " x" + std::to_string(count) + " ";
        return text;
    }
    void reset() { counts_.clear(); }

private:
    static LRESULT CALLBACK hook(int code, WPARAM w, LPARAM l) {
        if (code == HC_ACTION && counter_ != nullptr) {
            const auto* sent = reinterpret_cast<const CWPSTRUCT*>(l);
            switch (sent->message) {
                case BM_GETCHECK: ++counter_->counts_["BM_GETCHECK"]; break;
                case BM_SETCHECK: ++counter_->counts_["BM_SETCHECK"]; break;
                case BM_GETSTATE: ++counter_->counts_["BM_GETSTATE"]; break;
                case WM_ENABLE: ++counter_->counts_["WM_ENABLE"]; break;
                case WM_SETTEXT: ++counter_->counts_["WM_SETTEXT"]; break;
                default: break;
            }
        }
        return ::CallNextHookEx(nullptr, code, w, l);
    }

    static inline ButtonMessageCounter* counter_ = nullptr;
    HHOOK hook_ = nullptr;
    std::map<std::string, int> counts_;
};

class MainWindowMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.start_up();
        ASSERT_TRUE(window.create(::GetModuleHandleW(nullptr))) << "no main window";
        window.sync();
        ASSERT_TRUE(counter.installed());
    }
    // An idle watch's tick, as the window's timer delivers it.
    void idle_tick() { ::SendMessageW(window.handle(), WM_TIMER, 1, 0); }

    testing::FakeDesktop desktop;
    testing::RecordingWindows windows;
    MainWindowModel model{desktop, windows};
    Win32MainWindow window{model};
    ButtonMessageCounter counter;
};

TEST_F(MainWindowMessagesTest, IdleTicksThatChangeNothingSendTheControlsNothing) {
    model.set_autorun_disabled(1);  // the ticks only watch the pointer
    window.sync();
    counter.reset();
    for (int i = 0; i < 10; ++i) idle_tick();
    EXPECT_EQ(counter.total(), 0) << counter.listed();
}

TEST_F(MainWindowMessagesTest, AChangeOfTheModelStillReachesItsControl) {
    model.set_mover_enabled(0);
    window.sync();
    counter.reset();
    model.set_mover_enabled(1);
    idle_tick();
    EXPECT_EQ(counter.count("BM_SETCHECK"), 1) << counter.listed();
    counter.reset();
    idle_tick();
    EXPECT_EQ(counter.total(), 0) << "the same value again: " << counter.listed();
}

}  // namespace
}  // namespace pelmorand
