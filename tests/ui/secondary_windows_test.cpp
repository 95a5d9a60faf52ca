// The info and help windows: how they are shown, loaded anew, and outlive the main window.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/ui/ui_harness.h"

using pelmorand::WindowState;
using pelmorand::testing::UiHarness;

class SecondaryWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ui_ = std::make_unique<UiHarness>(); }
    void cleanup() { ui_.reset(); }

    void help_lists_ger_tut_once_when_chosen_twice();
    void help_reads_ger_tut_anew_after_it_was_closed();
    void help_without_ger_tut_is_an_empty_list();
    void help_window_layout();
    void a_capture_shows_the_info_window_with_the_focus_on_its_switch();
    void enter_does_not_close_the_info_window();
    void the_switch_reaches_hide_info_and_stops_later_info_windows();
    void the_program_ends_only_when_the_last_window_is_closed();

private:
    void write_help(const QByteArray& bytes) {
        QFile file(ui_->folder.filePath("ger.tut"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList help_entries() {
        auto* list = ui_->windows.help_window()->findChild<QListWidget*>("helpLines");
        QStringList entries;
        for (int i = 0; i < list->count(); ++i) {
            entries << list->item(i)->text();
        }
        return entries;
    }
    void choose_help() { ui_->view.findChild<QAction*>("germanHelpAction")->trigger(); }

    std::unique_ptr<UiHarness> ui_;
};

void SecondaryWindowsTest::help_lists_ger_tut_once_when_chosen_twice() {
    // The help text that ships with the program.
    QFile shipped(qEnvironmentVariable("PELMORAND_RESOURCES") + "/ger.tut");
    QVERIFY2(shipped.open(QIODevice::ReadOnly), qPrintable(shipped.fileName()));
    const QByteArray bytes = shipped.readAll();
    write_help(bytes);
    QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    QCOMPARE(lines.takeLast(), QString());  // every line ends in CR LF
    QVERIFY(lines.contains(QString()));     // blank lines are empty entries

    choose_help();
    auto* first = ui_->windows.help_window();
    QVERIFY(first != nullptr);
    QVERIFY(first->isVisible());
    QCOMPARE(help_entries(), lines);

    choose_help();
    QCOMPARE(ui_->windows.help_window(), first);
    QCOMPARE(help_entries(), lines);
}

void SecondaryWindowsTest::help_reads_ger_tut_anew_after_it_was_closed() {
    write_help("erste Fassung\r\n");
    choose_help();
    QCOMPARE(help_entries(), QStringList{"erste Fassung"});
    ui_->windows.help_window()->findChild<QPushButton*>("closeButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(ui_->windows.help_window() == nullptr, 2000);

    // Windows-1252 text from an older installation shows its umlauts too.
    write_help(
        "zweite Fassung\r\n\r\nGr\xFC\xDF"
        "e");
    choose_help();
    QCOMPARE(help_entries(), (QStringList{"zweite Fassung", "",
                                          QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                            "e")}));
}

void SecondaryWindowsTest::help_without_ger_tut_is_an_empty_list() {
    choose_help();
    QVERIFY(ui_->windows.help_window()->isVisible());
    QCOMPARE(help_entries(), QStringList{});
}

void SecondaryWindowsTest::help_window_layout() {
    choose_help();
    QWidget* help = ui_->windows.help_window();
    QCOMPARE(help->windowTitle(), QString("Help"));
    QCOMPARE(help->size(), QSize(665, 414));
    QCOMPARE(help->minimumSize(), help->maximumSize());
    QVERIFY(help->windowFlags() & Qt::Tool);
    QVERIFY(!(help->windowFlags() & Qt::WindowMinimizeButtonHint));
    auto* list = help->findChild<QListWidget*>("helpLines");
    QCOMPARE(list->geometry(), QRect(8, 8, 649, 372));
    QVERIFY(list->font().bold());
    QCOMPARE(list->font().pointSizeF(), 9.75);
    auto* close = help->findChild<QPushButton*>("closeButton");
    QCOMPARE(close->text(), QString("close"));
    QCOMPARE(close->geometry(), QRect(576, 384, 81, 25));
    QWidget* next = list->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus)) {
        next = next->nextInFocusChain();  // the list's own viewport takes no focus
    }
    QCOMPARE(next, close);
}

void SecondaryWindowsTest::a_capture_shows_the_info_window_with_the_focus_on_its_switch() {
    QVERIFY(ui_->show());
    QTest::mouseClick(ui_->view.findChild<QPushButton*>("positionButton0"), Qt::LeftButton);
    QWidget* info = ui_->windows.info_window();
    QVERIFY(info != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(info));
    QCOMPARE(ui_->model.controls().window_state, WindowState::Minimised);
    QVERIFY2(info->isVisible(), "minimising the main window leaves the info window on screen");

    QCOMPARE(info->windowTitle(), QString("Info"));
    QCOMPARE(info->size(), QSize(319, 79));
    QCOMPARE(info->minimumSize(), info->maximumSize());
    QVERIFY(info->windowFlags() & Qt::Tool);
    QCOMPARE(info->findChild<QLabel*>("stepsLabel")->text(),
             QString("1. Select your clickposition by moving the mouse.\n2. Press ENTER."));
    auto* box = info->findChild<QCheckBox*>("dontShowAgainCheck");
    QCOMPARE(box->text(), QString("do not show this window again"));
    QVERIFY(!box->isChecked());
    QCOMPARE(box->geometry(), QRect(16, 48, 177, 17));
    QCOMPARE(info->focusWidget(), box);
    auto* close = info->findChild<QPushButton*>("closeButton");
    QCOMPARE(close->text(), QString("Close"));
    QVERIFY(!close->isDefault() && !close->autoDefault());

    // A second capture while it is open only raises it.
    QTest::mouseClick(ui_->view.findChild<QPushButton*>("positionButton1"), Qt::LeftButton);
    QCOMPARE(ui_->windows.info_window(), info);
}

void SecondaryWindowsTest::enter_does_not_close_the_info_window() {
    ui_->windows.show_info_window();
    QWidget* info = ui_->windows.info_window();
    QVERIFY(QTest::qWaitForWindowExposed(info));
    QTest::keyClick(info->findChild<QCheckBox*>("dontShowAgainCheck"), Qt::Key_Return);
    QTest::keyClick(info, Qt::Key_Enter);
    QTest::keyClick(info, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(ui_->windows.info_window() != nullptr);
    QVERIFY(info->isVisible());
}

void SecondaryWindowsTest::the_switch_reaches_hide_info_and_stops_later_info_windows() {
    QVERIFY(ui_->show());
    ui_->windows.show_info_window();
    QWidget* info = ui_->windows.info_window();
    auto* box = info->findChild<QCheckBox*>("dontShowAgainCheck");
    QTest::mouseClick(box, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ui_->model.state().info_window_hidden, int16_t{1}, 2000);
    QTest::mouseClick(box, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ui_->model.state().info_window_hidden, int16_t{0}, 2000);
    QTest::mouseClick(box, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ui_->model.state().info_window_hidden, int16_t{1}, 2000);

    info->findChild<QPushButton*>("closeButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(ui_->windows.info_window() == nullptr, 2000);
    QCOMPARE(ui_->model.state().info_window_hidden, int16_t{1});

    QTest::mouseClick(ui_->view.findChild<QPushButton*>("positionButton2"), Qt::LeftButton);
    QVERIFY(ui_->windows.info_window() == nullptr);

    // Shown again (info_window_hidden back at 0 from a surf.ini, say), it loads anew: unchecked.
    ui_->model.state().info_window_hidden = 0;
    ui_->windows.show_info_window();
    QVERIFY(!ui_->windows.info_window()->findChild<QCheckBox*>("dontShowAgainCheck")->isChecked());
}

void SecondaryWindowsTest::the_program_ends_only_when_the_last_window_is_closed() {
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    QVERIFY(ui_->show());
    write_help("Hilfe\r\n");
    choose_help();
    QWidget* help = ui_->windows.help_window();
    QVERIFY(QTest::qWaitForWindowExposed(help));

    // The program's event loop: "Exit" first, then the help window is closed. The loop must
    // outlive the main window and end with the help window.
    bool help_stayed = false;
    QTimer::singleShot(0, this, [this] { ui_->view.findChild<QAction*>("exitAction")->trigger(); });
    QTimer::singleShot(50, this, [&] {
        help_stayed = help->isVisible() && !ui_->view.isVisible();
        help->close();
    });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    const int code = QCoreApplication::exec();
    QVERIFY2(help_stayed, "the help window has no owner and keeps the program running");
    QCOMPARE(code, 0);
}

QTEST_MAIN(SecondaryWindowsTest)
#include "secondary_windows_test.moc"
