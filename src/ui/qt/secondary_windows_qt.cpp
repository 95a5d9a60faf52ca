#include "ui/qt/secondary_windows_qt.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/desktop.h"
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

InfoWindow::InfoWindow(RunState& state, const TwipsScale& scale) : model_(state), timer1_(this) {
    setObjectName("infofeld");
    make_secondary(*this, "Info", QSize(scale.x(4785), scale.y(1185)));

    label1_ = new QLabel(this);
    label1_->setObjectName("Label1");
    label1_->setGeometry(scale.rect(240, 120, 4095, 495));
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    check1_ = new QCheckBox("do not show this window again", this);
    check1_->setObjectName("Check1");
    check1_->setGeometry(scale.rect(240, 720, 2655, 255));
    command1_ = new QPushButton("Close", this);
    command1_->setObjectName("Command1");
    command1_->setGeometry(scale.rect(3480, 720, 1215, 375));
    command1_->setAutoDefault(false);
    command1_->setDefault(false);
    setTabOrder(check1_, command1_);
    check1_->setFocus();

    connect(check1_, &QCheckBox::clicked, this,
            [this](bool checked) { model_.set_check1(checked ? 1 : 0); });
    connect(command1_, &QPushButton::clicked, this, [this] { close(); });
    timer1_.setObjectName("Timer1");
    timer1_.setInterval(InfoWindowModel::kTimerIntervalMs);
    connect(&timer1_, &QTimer::timeout, this, [this] { model_.timer1_tick(); });

    model_.load();
    sync();
    timer1_.start();
}

void InfoWindow::sync() {
    // The caption's CR LF is a line break.
    label1_->setText(QString::fromStdString(model_.label1()).replace("\r\n", "\n"));
    const QSignalBlocker blocker(check1_);
    check1_->setChecked(model_.check1() == 1);
}

HelpWindow::HelpWindow(const std::string& program_folder, const TwipsScale& scale) {
    setObjectName("helpg");
    make_secondary(*this, "Help", QSize(scale.x(9975), scale.y(6210)));

    list1_ = new QListWidget(this);
    list1_->setObjectName("List1");
    list1_->setGeometry(scale.rect(120, 120, 9735, 5580));
    list1_->setFont(window_font(Face::CourierNew, 9.75, true));
    list1_->setSortingEnabled(false);
    command1_ = new QPushButton("close", this);
    command1_->setObjectName("Command1");
    command1_->setGeometry(scale.rect(8640, 5760, 1215, 375));
    command1_->setAutoDefault(false);
    setTabOrder(list1_, command1_);
    list1_->setFocus();
    connect(command1_, &QPushButton::clicked, this, [this] { close(); });

    model_.load(program_folder);
    for (const std::string& line : model_.list1()) {
        list1_->addItem(to_qstring(line));
    }
}

QtSecondaryWindows::QtSecondaryWindows(Desktop& desktop, double dpi)
    : desktop_(desktop), scale_(TwipsScale::for_screen(dpi)) {}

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
    help_ = new HelpWindow(desktop_.program_folder(), scale_);
    help_->show();
}

}  // namespace pelmorand
