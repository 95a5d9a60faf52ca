#include "desktop/wayland/idle_notify.h"

#include <gtest/gtest.h>
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "ext-idle-notify-v1-server-protocol.h"

namespace pelmorand {
namespace {

namespace fs = std::filesystem;

// A compositor of the smallest kind on a socket of its own, in a thread of its own: it offers a
// seat and ext_idle_notifier_v1 at the version asked for, and records which notification the
// client asked for.
class FakeCompositor {
public:
    enum class Asked { Nothing, IdleHonouringInhibitors, InputOnly };

    explicit FakeCompositor(uint32_t notifier_version) {
        folder_ =
            fs::temp_directory_path() / ("pelmorand-idle-notify-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        fs::permissions(folder_, fs::perms::owner_all);
        display_ = wl_display_create();
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        ::setenv("WAYLAND_DISPLAY", "wayland-idle-test", 1);
        EXPECT_EQ(wl_display_add_socket(display_, "wayland-idle-test"), 0);
        wl_global_create(display_, &wl_seat_interface, 1, this, &bind_seat);
        wl_global_create(display_, &ext_idle_notifier_v1_interface,
                         static_cast<int>(notifier_version), this, &bind_notifier);
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (running_) {
                wl_event_loop_dispatch(loop, 5);
                if (send_idled_.exchange(false) && notification_ != nullptr) {
                    ext_idle_notification_v1_send_idled(notification_);
                }
                wl_display_flush_clients(display_);
            }
        });
    }
    ~FakeCompositor() {
        running_ = false;
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        fs::remove_all(folder_);
    }

    Asked asked() const { return asked_; }
    uint32_t bound_version() const { return bound_version_; }
    // The seat has been idle for the notification's threshold.
    void report_idle() { send_idled_ = true; }

private:
    static void bind_seat(wl_client* client, void*, uint32_t version, uint32_t id) {
        wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    }

    static void bind_notifier(wl_client* client, void* data, uint32_t version, uint32_t id) {
        auto* self = static_cast<FakeCompositor*>(data);
        self->bound_version_ = version;
        wl_resource* resource = wl_resource_create(client, &ext_idle_notifier_v1_interface,
                                                   static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &kNotifier, self, nullptr);
    }

    static void destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

    static void make_notification(wl_client* client, wl_resource* notifier, uint32_t id,
                                  Asked asked) {
        auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(notifier));
        self->asked_ = asked;
        self->notification_ = wl_resource_create(client, &ext_idle_notification_v1_interface,
                                                 wl_resource_get_version(notifier), id);
        wl_resource_set_implementation(self->notification_, &kNotification, self, nullptr);
    }
    static void get_idle_notification(wl_client* client, wl_resource* notifier, uint32_t id,
                                      uint32_t, wl_resource*) {
        make_notification(client, notifier, id, Asked::IdleHonouringInhibitors);
    }
    static void get_input_idle_notification(wl_client* client, wl_resource* notifier, uint32_t id,
                                            uint32_t, wl_resource*) {
        make_notification(client, notifier, id, Asked::InputOnly);
    }

    static constexpr struct ext_idle_notifier_v1_interface kNotifier {
        &destroy, &get_idle_notification, &get_input_idle_notification
    };
    static constexpr struct ext_idle_notification_v1_interface kNotification { &destroy };

    fs::path folder_;
    wl_display* display_ = nullptr;
    std::thread thread_;
    std::atomic<bool> running_{true};
    std::atomic<bool> send_idled_{false};
    std::atomic<Asked> asked_{Asked::Nothing};
    std::atomic<uint32_t> bound_version_{0};
    wl_resource* notification_ = nullptr;  // touched only on the compositor's thread
};

std::ostream& operator<<(std::ostream& out, FakeCompositor::Asked asked) {
    switch (asked) {
        case FakeCompositor::Asked::Nothing: return out << "nothing";
        case FakeCompositor::Asked::IdleHonouringInhibitors: return out << "get_idle_notification";
        case FakeCompositor::Asked::InputOnly: return out << "get_input_idle_notification";
    }
    return out;
}

bool wait_until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(IdleNotifyTest, AsksForTheInputOnlyNotificationWhereTheCompositorOffersIt) {
    struct Row {
        const char* name;
        uint32_t offered;
        uint32_t bound;
        FakeCompositor::Asked asked;
    };
    const Row rows[] = {
        {"version 2: input only, idle inhibitors ignored", 2, 2, FakeCompositor::Asked::InputOnly},
        {"version 1: the notification that idle inhibitors hold", 1, 1,
         FakeCompositor::Asked::IdleHonouringInhibitors},
    };
    for (const Row& row : rows) {
        FakeCompositor compositor(row.offered);
        const std::unique_ptr<IdleNotify> idle = IdleNotify::connect();
        ASSERT_NE(idle, nullptr) << row.name;
        EXPECT_TRUE(wait_until([&] {
            return compositor.asked() != FakeCompositor::Asked::Nothing;
        })) << row.name;
        EXPECT_EQ(compositor.bound_version(), row.bound) << row.name;
        EXPECT_EQ(compositor.asked(), row.asked) << row.name;
        EXPECT_EQ(idle->input_only(), row.asked == FakeCompositor::Asked::InputOnly) << row.name;

        // Either notification's report reaches the idle time.
        EXPECT_EQ(idle->idle_seconds(), 0.0) << row.name;
        compositor.report_idle();
        EXPECT_TRUE(wait_until([&] { return idle->idle_seconds() >= 1.0; })) << row.name;
    }
}

TEST(IdleNotifyTest, NoNotifierOnTheCompositorGivesNoIdleSource) {
    ::setenv("WAYLAND_DISPLAY", "wayland-nobody-listens-here", 1);
    EXPECT_EQ(IdleNotify::connect(), nullptr);
}

}  // namespace
}  // namespace pelmorand

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
