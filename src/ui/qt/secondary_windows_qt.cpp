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

void bring_forward(QWidget& window) {
    if (window.isMinimized()) {
        window.showNormal();
    }
    window.raise();
    window.activateWindow();
}

}  // namespace

InfoWindow::InfoWindow(RunState& state, const TwipsScale& scale) : model_(state), idle_watch_timer_(this) {
    setObjectName("infofeld");
    make_secondary(*this, "Info", QSize(scale.x(4785), scale.y(1185)));

    links_found_label_ = new QLabel(this);
    links_found_label_->setObjectName("Label1");
    links_found_label_->setGeometry(scale.rect(240, 120, 4095, 495));
    links_found_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mover_check_ = new QCheckBox("do not show this window again", this);
    mover_check_->setObjectName("Check1");
    mover_check_->setGeometry(scale.rect(240, 720, 2655, 255));
    convert_button_ = new QPushButton("Close", this);
    convert_button_->setObjectName("Command1");
    convert_button_->setGeometry(scale.rect(3480, 720, 1215, 375));
    convert_button_->setAutoDefault(false);
    convert_button_->setDefault(false);
    setTabOrder(mover_check_, convert_button_);
    mover_check_->setFocus();

    connect(mover_check_, &QCheckBox::clicked, this,
            [this](bool checked) { model_.set_dont_show_again(checked ? 1 : 0); });
    connect(convert_button_, &QPushButton::clicked, this, [this] { close(); });
    idle_watch_timer_.setObjectName("Timer1");
    idle_watch_timer_.setInterval(InfoWindowModel::kTimerIntervalMs);
    connect(&idle_watch_timer_, &QTimer::timeout, this, [this] { model_.on_idle_watch_tick(); });

    model_.load();
    sync();
    idle_watch_timer_.start();
}

void InfoWindow::sync() {
    // The caption's CR LF is a line break.
    links_found_label_->setText(QString::fromStdString(model_.links_found_caption()).replace("\r\n", "\n"));
    const QSignalBlocker blocker(mover_check_);
    mover_check_->setChecked(model_.mover_enabled() == 1);
}

HelpWindow::HelpWindow(const std::string& program_folder, const TwipsScale& scale) {
    setObjectName("helpg");
    make_secondary(*this, "Help", QSize(scale.x(9975), scale.y(6210)));

    list1_ = new QListWidget(this);
    list1_->setObjectName("List1");
    list1_->setGeometry(scale.rect(120, 120, 9735, 5580));
    list1_->setFont(window_font(Face::CourierNew, 9.75, true));
    list1_->setSortingEnabled(false);
    convert_button_ = new QPushButton("close", this);
    convert_button_->setObjectName("Command1");
    convert_button_->setGeometry(scale.rect(8640, 5760, 1215, 375));
    convert_button_->setAutoDefault(false);
    setTabOrder(list1_, convert_button_);
    list1_->setFocus();
    connect(convert_button_, &QPushButton::clicked, this, [this] { close(); });

    model_.load(program_folder);
    for (const std::string& line : model_.list1()) {
        list1_->addItem(to_qstring(line));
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
