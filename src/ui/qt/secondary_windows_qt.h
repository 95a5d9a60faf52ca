#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/help_window_model.h"
#include "ui/info_window_model.h"
#include "ui/qt/twips.h"
#include "ui/secondary_windows.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace pelmorand {

class ProgramFiles;
struct RunState;

// The capture's "Info" window: the two steps of a capture and the switch "do not show this
// window again". The check box has the focus and no button is a default button, so the Enter
// press that completes the capture leaves the window open.
class InfoWindow final : public QWidget {
public:
    InfoWindow(RunState& state, const TwipsScale& scale);
    const InfoWindowModel& model() const { return model_; }

private:
    void sync();

    InfoWindowModel model_;
    QLabel* caption_label_ = nullptr;
    QCheckBox* dont_show_again_check_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QTimer copy_timer_;
};

// The "Help" window: the lines of ger.tut from the program folder in a list.
class HelpWindow final : public QWidget {
public:
    HelpWindow(const std::string& program_folder, const TwipsScale& scale);
    const HelpWindowModel& model() const { return model_; }

private:
    HelpWindowModel model_;
    QListWidget* lines_list_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

// Shows the two windows for the main window. Neither has an owner: both stay open when the main
// window is minimised or closed, and the program ends only when the last of them is closed.
// Showing a window that is open only raises it; showing a closed one loads it anew.
class QtSecondaryWindows final : public SecondaryWindows {
public:
    // `dpi` as for MainWindow: 0 takes the screen's logical DPI.
    explicit QtSecondaryWindows(ProgramFiles& files, double dpi = 0);
    ~QtSecondaryWindows() override;
    QtSecondaryWindows(const QtSecondaryWindows&) = delete;
    QtSecondaryWindows& operator=(const QtSecondaryWindows&) = delete;

    // The run state whose info_window_hidden the info window writes; set before the first capture.
    void attach(RunState& state) { state_ = &state; }

    void show_info_window() override;
    void show_help_window() override;

    InfoWindow* info_window() const { return info_; }
    HelpWindow* help_window() const { return help_; }

private:
    ProgramFiles& files_;
    TwipsScale scale_;
    RunState* state_ = nullptr;
    QPointer<InfoWindow> info_;
    QPointer<HelpWindow> help_;
};

}  // namespace pelmorand
