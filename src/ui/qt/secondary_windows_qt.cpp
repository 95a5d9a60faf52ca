#include "ui/qt/secondary_windows_qt.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/program_files.h"
#include "ui/qt/qt_support.h"

namespace pelmorand {
namespace {

// A small window of its own: a frame with a close box only, no task-bar button, no owner.
// It keeps the program running while it is open and goes away when it is closed.
void make_secondary(QWidget& window, const QString& title, const QSize& client) {
    window.setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.setAttribute(Qt::WA_QuitOnClose, true);  // a tool window would not count otherwise
    window.setWindowTitle(title);
    window.setFixedSize(client);
    window.setFont(control_font());
}

// The window's button that closes it; Enter in the window does not press it.
QPushButton* add_close_button(QWidget& window, const char* caption, const QRect& where) {
    auto* button = new QPushButton(caption, &window);
    button->setObjectName("closeButton");
    button->setGeometry(where);
    button->setAutoDefault(false);
    button->setDefault(false);
    QObject::connect(button, &QPushButton::clicked, &window, [&window] { window.close(); });
    return button;
}

void bring_forward(QWidget& window) {
    if (on_wayland()) {
        // A Wayland window is never told it was minimised and may not raise itself; mapped anew,
        // it comes up in front, as the main window does after a run.
        window.hide();
        window.show();
        return;
    }
    if (window.isMinimized()) {
        window.showNormal();
    }
    window.raise();
    window.activateWindow();
}

}  // namespace

InfoWindow::InfoWindow(RunState& state, const TwipsScale& scale) : model_(state), copy_timer_(this) {
    setObjectName("infoWindow");
    make_secondary(*this, "Info",
                   QSize(scale.x(layout::kInfoWindow.client_width),
                         scale.y(layout::kInfoWindow.client_height)));

    caption_label_ = new QLabel(this);
    caption_label_->setObjectName("stepsLabel");
    caption_label_->setGeometry(scale.rect(layout::kInfoWindow.steps));
    caption_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    dont_show_again_check_ = new QCheckBox("do not show this window again", this);
    dont_show_again_check_->setObjectName("dontShowAgainCheck");
    dont_show_again_check_->setGeometry(scale.rect(layout::kInfoWindow.dont_show_again));
    close_button_ = add_close_button(*this, "Close", scale.rect(layout::kInfoWindow.close));
    setTabOrder(dont_show_again_check_, close_button_);
    dont_show_again_check_->setFocus();

    connect(dont_show_again_check_, &QCheckBox::clicked, this,
            [this](bool checked) { model_.set_dont_show_again(checked ? 1 : 0); });
    copy_timer_.setObjectName("copyTimer");
    copy_timer_.setInterval(InfoWindowModel::kTimerIntervalMs);
    connect(&copy_timer_, &QTimer::timeout, this, [this] { model_.on_idle_watch_tick(); });

    model_.load();
    sync();
    copy_timer_.start();
}

void InfoWindow::sync() {
    // The caption's CR LF is a line break.
    caption_label_->setText(QString::fromStdString(model_.caption()).replace("\r\n", "\n"));
    const QSignalBlocker blocker(dont_show_again_check_);
    dont_show_again_check_->setChecked(model_.dont_show_again() == 1);
}

HelpWindow::HelpWindow(const std::string& program_folder, const TwipsScale& scale) {
    setObjectName("helpWindow");
    make_secondary(*this, "Help",
                   QSize(scale.x(layout::kHelpWindow.client_width),
                         scale.y(layout::kHelpWindow.client_height)));

    lines_list_ = new QListWidget(this);
    lines_list_->setObjectName("helpLines");
    lines_list_->setGeometry(scale.rect(layout::kHelpWindow.lines));
    lines_list_->setFont(window_font(layout::kHelpWindow.lines_font));
    lines_list_->setSortingEnabled(false);
    close_button_ = add_close_button(*this, "close", scale.rect(layout::kHelpWindow.close));
    setTabOrder(lines_list_, close_button_);
    lines_list_->setFocus();

    model_.load(program_folder);
    for (const std::string& line : model_.lines()) {
        lines_list_->addItem(to_qstring(line));
    }
}

QtSecondaryWindows::QtSecondaryWindows(ProgramFiles& files, double dpi)
    : files_(files), scale_(TwipsScale::for_screen(dpi)) {}

QtSecondaryWindows::~QtSecondaryWindows() {
    delete info_.data();
    delete help_.data();
}

void QtSecondaryWindows::show_info_window() {
    if (info_ != nullptr) {
        bring_forward(*info_);
        return;
    }
    if (state_ == nullptr) {
        return;  // nothing to write the switch into yet
    }
    info_ = new InfoWindow(*state_, scale_);
    show_centred(*info_);
}

void QtSecondaryWindows::show_help_window() {
    if (help_ != nullptr) {
        bring_forward(*help_);
        return;
    }
    help_ = new HelpWindow(files_.program_folder(), scale_);
    help_->show();
}

}  // namespace pelmorand
