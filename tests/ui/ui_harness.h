#pragma once

#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "tests/support/fake_desktop.h"
#include "ui/main_window_model.h"
#include "ui/qt/main_window.h"
#include "ui/qt/secondary_windows_qt.h"

namespace pelmorand::testing {

// The main window wired as the program wires it, on a fake desktop whose program folder is a
// fresh temporary folder, laid out at 96 dots per inch.
struct UiHarness {
    static constexpr double kDpi = 96;

    // `reading`: where link lists are read; within the call unless a test needs the worker thread.
    explicit UiHarness(ListReading reading = ListReading::InTheCall) : list_reading(reading) {
        desktop.folder = folder.path().toStdString();
        windows.attach(model.state());
        model.start_up();
        view.sync();
    }

    // Shows the window as the program does and waits until it is on screen.
    bool show() {
        view.show_centred();
        return QTest::qWaitForWindowExposed(&view);
    }

    template <typename T>
    T* find(const char* name) {
        return view.findChild<T*>(name);
    }

    Desktop with_list_reading() {
        desktop.list_reading = list_reading;
        return desktop;
    }

    ListReading list_reading;
    QTemporaryDir folder;
    FakeDesktop desktop;
    QtSecondaryWindows windows{desktop.bundle().program_files, kDpi};
    MainWindowModel model{with_list_reading(), windows};
    MainWindow view{model, kDpi};
};

}  // namespace pelmorand::testing
