// The main window's widgets: layout, captions, menus, tab order, and how user actions reach the
// model and the model's state reaches the widgets.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "pelmorand/version.h"
#include "tests/ui/ui_harness.h"
#include "ui/qt/client_area.h"

using pelmorand::ListSource;
using pelmorand::MainWindow;
using pelmorand::WindowState;
using pelmorand::testing::UiHarness;

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ui_ = std::make_unique<UiHarness>(); }
    void cleanup() { ui_.reset(); }

    void controls_stand_at_their_layout_positions_data();
    void controls_stand_at_their_layout_positions();
    void low_option_buttons_and_check_boxes_grow_to_show_their_indicator();
    void the_window_keeps_the_layouts_client_area_below_its_menu_bar();
    void captions_tooltips_and_title();
    void tab_order_follows_the_layout();
    void menu_entries_in_order_with_their_enabled_states();
    void the_home_page_entry_opens_its_address_at_once();
    void exit_closes_the_window_stops_the_timers_and_saves_nothing();
    void run_minimises_the_window_and_starts_the_run_tick();
    void what_a_run_changes_out_of_sight_shows_when_the_window_is_back();
    void runs_tooltip_says_why_a_run_waits();
    void a_list_read_on_a_worker_thread_shows_its_count_once_it_is_in();
    void editing_a_break_box_sets_the_break();
    void user_edits_and_clicks_reach_the_model();
    void model_values_are_shown_without_running_handlers();
    void a_capture_recolours_nothing_until_shown_and_del_recolours();
    void the_pointing_overlay_captures_with_enter_or_a_click_and_escape_cancels();
    void printed_links_are_painted_from_the_top_left_corner();
    void a_maximised_window_returns_to_its_size_at_the_next_idle_tick();
    void a_minimise_by_the_user_reaches_the_model();

private:
    std::unique_ptr<UiHarness> ui_;
};

void MainWindowTest::controls_stand_at_their_layout_positions_data() {
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // Twips at 96 DPI: 15 twips a pixel.
    QTest::newRow("list path at 96 dpi") << 96.0 << "listPathEdit" << QRect(160, 48, 185, 21);
    QTest::newRow("RUN at 96 dpi") << 96.0 << "runButton" << QRect(304, 472, 97, 41);
    QTest::newRow("last indicator") << 96.0 << "positionIndicator5" << QRect(104, 368, 17, 17);
    QTest::newRow("minutes break") << 96.0 << "breakEdit6" << QRect(280, 400, 33, 19);
    QTest::newRow("disabled option") << 96.0 << "disabledOption" << QRect(16, 112, 81, 21);
    QTest::newRow("mover switch") << 96.0 << "moverEnabledCheck" << QRect(200, 160, 113, 17);
    QTest::newRow("Position 3") << 96.0 << "positionButton2" << QRect(128, 296, 63, 17);
    // At 144 DPI a twip is a tenth of a pixel; halves round away from zero.
    QTest::newRow("list path at 144 dpi") << 144.0 << "listPathEdit" << QRect(240, 72, 278, 32);
    QTest::newRow("RUN at 144 dpi") << 144.0 << "runButton" << QRect(456, 708, 146, 62);
}

void MainWindowTest::controls_stand_at_their_layout_positions() {
    QFETCH(double, dpi);
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    MainWindow view(ui_->model, dpi);
    auto* widget = view.findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QCOMPARE(widget->geometry(), geometry);
}

void MainWindowTest::low_option_buttons_and_check_boxes_grow_to_show_their_indicator() {
    // 195 twips are 13 pixels, lower than the style's indicators: the control grows about its
    // middle line and keeps its left edge and width.
    const struct {
        const char* name;
        QRect layout;
        QStyle::PixelMetric indicator;
    } low[] = {
        {"htmlListOption", {16, 40, 97, 13}, QStyle::PM_ExclusiveIndicatorHeight},
        {"textListOption", {16, 64, 97, 13}, QStyle::PM_ExclusiveIndicatorHeight},
        {"clicksEnabledCheck", {16, 248, 73, 13}, QStyle::PM_IndicatorHeight},
        {"autorunDisabledCheck", {40, 504, 145, 13}, QStyle::PM_IndicatorHeight},
    };
    for (const auto& c : low) {
        auto* widget = ui_->find<QWidget>(c.name);
        const int needed = widget->style()->pixelMetric(c.indicator, nullptr, widget);
        const QRect shown = widget->geometry();
        QCOMPARE(shown.height(), std::max(needed, c.layout.height()));
        QCOMPARE(shown.left(), c.layout.left());
        QCOMPARE(shown.width(), c.layout.width());
        QVERIFY2(std::abs(shown.top() + shown.bottom() - c.layout.top() - c.layout.bottom()) <= 1,
                 c.name);
    }
}

void MainWindowTest::the_window_keeps_the_layouts_client_area_below_its_menu_bar() {
    QVERIFY(ui_->show());
    // 6255 x 7950 twips at 96 DPI.
    QCOMPARE(ui_->view.centralWidget()->size(), QSize(417, 530));
    QCOMPARE(ui_->view.size(), ui_->view.fixed_size());
    QCOMPARE(ui_->view.centralWidget()->y(), ui_->view.menuBar()->height());
}

void MainWindowTest::captions_tooltips_and_title() {
    QCOMPARE(ui_->view.windowTitle(), QString(pelmorand::kWindowTitle));
    QVERIFY(!ui_->view.windowIcon().isNull());
    QCOMPARE(ui_->view.windowIcon().availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    const struct {
        const char* name;
        const char* caption;
    } captions[] = {
        {"htmlListOption", "HTML- list"},
        {"textListOption", "TEXT - list"},
        {"defaultListOption", "defaultlinks.TXT"},
        {"disabledOption", "disabled"},
        {"convertButton", "convert to txt"},
        {"runButton", "RUN"},
        {"listFileButton", "DIR"},
        {"positionButton0", "Position 1"},
        {"positionButton5", "Position 6"},
        {"unsetPositionButton5", "DEL"},
        {"moverEnabledCheck", "Enabled"},
        {"autorunDisabledCheck", "Autorun disabled"},
    };
    for (const auto& c : captions) {
        auto* button = ui_->find<QAbstractButton>(c.name);
        QVERIFY2(button != nullptr, c.name);
        QCOMPARE(button->text(), QString(c.caption));
    }
    const struct {
        const char* name;
        const char* caption;
    } labels[] = {
        {"surfingHeading", "Pagewisp"}, {"moverHeading", "Mousemover"},   {"clicksHeading", "Moseclicks"},
        {"filePathLabel", "Filepath:"},  {"autorunAfterLabel", "Autorun  after"}, {"loadEveryLabel", "Load evry"},
        {"breakLabel6", "Break"},    {"breakUnitLabel5", "sec"},          {"breakUnitLabel6", "min"},
    };
    for (const auto& c : labels) {
        auto* label = ui_->find<QLabel>(c.name);
        QVERIFY2(label != nullptr, c.name);
        QCOMPARE(label->text(), QString(c.caption));
    }
    QCOMPARE(ui_->find<QWidget>("htmlListOption")->toolTip(),
             QString("examle: Bookmark.htm (Netscape)"));
    QCOMPARE(ui_->find<QWidget>("textListOption")->toolTip(), QString("Textfile - listed links"));
    QCOMPARE(ui_->find<QWidget>("defaultListOption")->toolTip(), QString("Pelmorand standard link-textfile"));
    QCOMPARE(ui_->find<QLineEdit>("listPathEdit")->text(), QString("c:\\"));
    QCOMPARE(ui_->find<QLabel>("linksFoundLabel")->text(), QString(" "));
    QCOMPARE(ui_->find<QPushButton>("runButton")->font().pointSizeF(), 15.75);
    QVERIFY(ui_->find<QPushButton>("runButton")->font().bold());
    QCOMPARE(ui_->find<QLabel>("linksFoundLabel")->font().pointSizeF(), 9.75);
    QCOMPARE(ui_->find<QLabel>("surfingHeading")->palette().color(QPalette::WindowText),
             QColor(128, 64, 0));
    QCOMPARE(ui_->find<QWidget>("disabledOption")->palette().color(QPalette::WindowText),
             QColor(255, 0, 0));
}

void MainWindowTest::tab_order_follows_the_layout() {
    QStringList expected{"htmlListOption", "textListOption", "listPathEdit",   "autorunSecondsEdit",
                         "defaultListOption",   "linkIntervalEdit",     "disabledOption", "moverEnabledCheck"};
    for (int i = 0; i < 6; ++i) {
        expected << QString("positionButton%1").arg(i) << QString("unsetPositionButton%1").arg(i)
                 << QString("breakEdit%1").arg(i);
    }
    expected << "breakEdit6"
             << "clicksEnabledCheck"
             << "autorunDisabledCheck"
             << "runButton"
             << "listFileButton"
             << "convertButton";

    QStringList chain;
    QWidget* widget = ui_->find<QWidget>("htmlListOption");
    while (chain.size() < expected.size()) {
        if (widget->focusPolicy() & Qt::TabFocus) {
            chain << widget->objectName();
        }
        widget = widget->nextInFocusChain();
        if (widget->objectName() == "htmlListOption") {
            break;
        }
    }
    QCOMPARE(chain, expected);
    for (const char* name : {"linksFoundLabel", "surfingHeading", "positionIndicator0"}) {
        QCOMPARE(ui_->find<QWidget>(name)->focusPolicy(), Qt::NoFocus);
    }
}

void MainWindowTest::menu_entries_in_order_with_their_enabled_states() {
    const QList<QAction*> bar = ui_->view.menuBar()->actions();
    QCOMPARE(bar.size(), 3);
    QCOMPARE(bar[0]->text(), QString("Program"));
    QCOMPARE(bar[1]->text(), QString("Help"));
    QCOMPARE(bar[2]->text(), QString(pelmorand::MainWindowModel::home_page_url()));
    QVERIFY2(bar[2]->menu() == nullptr, "the home page acts at once, it has no submenu");

    const struct {
        const char* text;
        bool enabled;
    } program[] = {{"Save options", true},
                   {"Restore options", true},
                   {"Preferences\u2026", true},
                   {"--------------", false},
                   {"Exit", true}};
    const QList<QAction*> program_actions = bar[0]->menu()->actions();
    QCOMPARE(program_actions.size(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(program_actions[i]->text(), QString(program[i].text));
        QCOMPARE(program_actions[i]->isEnabled(), program[i].enabled);
        QVERIFY2(!program_actions[i]->isSeparator(), "the hyphens are an ordinary entry");
    }
    const QList<QAction*> help_actions = bar[1]->menu()->actions();
    QCOMPARE(help_actions.size(), 2);
    QCOMPARE(help_actions[0]->text(), QString("deutsch"));
    QVERIFY(help_actions[0]->isEnabled());
    QCOMPARE(help_actions[1]->text(), QString("english"));
    QVERIFY(!help_actions[1]->isEnabled());

    for (QAction* action : ui_->view.findChildren<QAction*>()) {
        QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->text()));
    }
    for (QAction* action : bar + program_actions + help_actions) {
        QVERIFY2(!action->text().contains('&'), "no access keys");
    }
}

void MainWindowTest::the_home_page_entry_opens_its_address_at_once() {
    ui_->view.findChild<QAction*>("homePageAction")->trigger();
    QCOMPARE(ui_->desktop.urls(),
             std::vector<std::string>{pelmorand::MainWindowModel::home_page_url()});
    QVERIFY2(ui_->model.controls().printed_lines.empty(), "the home page is not printed");
}

void MainWindowTest::exit_closes_the_window_stops_the_timers_and_saves_nothing() {
    QVERIFY(ui_->show());
    auto* idle_watch = ui_->view.findChild<QTimer*>("idleWatchTimer");
    QVERIFY(idle_watch->isActive());
    QCOMPARE(idle_watch->interval(), 100);
    ui_->view.findChild<QAction*>("exitAction")->trigger();
    QVERIFY(!ui_->view.isVisible());
    QVERIFY(!idle_watch->isActive());
    QVERIFY(!ui_->model.controls().idle_watch.enabled);
    QVERIFY(!QFile::exists(ui_->folder.filePath("surf.ini")));
}

void MainWindowTest::run_minimises_the_window_and_starts_the_run_tick() {
    QVERIFY(ui_->show());
    QTest::mouseClick(ui_->find<QPushButton>("runButton"), Qt::LeftButton);
    QCOMPARE(ui_->model.controls().window_state, WindowState::Minimised);
    QVERIFY(ui_->model.controls().run_ticker.enabled);
    auto* run_ticker = ui_->view.findChild<QTimer*>("runTickerTimer");
    QVERIFY(run_ticker->isActive());
    QCOMPARE(run_ticker->interval(), 50);
    QVERIFY(ui_->view.windowState() & Qt::WindowMinimized);
    QVERIFY2(ui_->view.findChild<QTimer*>("idleWatchTimer")->isActive(), "RUN leaves the idle watch on");
    // The run tick really drives the mover: the fake cursor is moved.
    QTRY_VERIFY_WITH_TIMEOUT(!ui_->desktop.moves().empty(), 2000);
}

void MainWindowTest::what_a_run_changes_out_of_sight_shows_when_the_window_is_back() {
    QVERIFY(ui_->show());
    QTest::mouseClick(ui_->find<QPushButton>("runButton"), Qt::LeftButton);
    QVERIFY(ui_->view.windowState() & Qt::WindowMinimized);
    ui_->model.controls().links_found_caption = "Links found: 12";
    ui_->model.controls().break_texts[1] = "42";
    ui_->view.sync();  // a tick of the run, out of sight
    // The run ends: the window comes back showing everything the run changed meanwhile.
    ui_->model.controls().window_state = WindowState::Normal;
    ui_->view.sync();
    QCOMPARE(ui_->find<QLabel>("linksFoundLabel")->text(), QString("Links found: 12"));
    QCOMPARE(ui_->find<QLineEdit>("breakEdit1")->text(), QString("42"));
}

void MainWindowTest::runs_tooltip_says_why_a_run_waits() {
    QVERIFY(ui_->show());
    auto* run = ui_->find<QPushButton>("runButton");
    QVERIFY(run->toolTip().isEmpty());
    ui_->model.controls().run_waiting_reason = "Waiting for the desktop's portals.";
    ui_->view.sync();
    QCOMPARE(run->toolTip(), QString("Waiting for the desktop's portals."));
    ui_->model.controls().run_waiting_reason.clear();
    ui_->view.sync();
    QVERIFY(run->toolTip().isEmpty());
}

void MainWindowTest::a_list_read_on_a_worker_thread_shows_its_count_once_it_is_in() {
    ui_ = std::make_unique<UiHarness>(pelmorand::ListReading::OnWorkerThread);
    QVERIFY(ui_->show());
    ui_->model.on_idle_watch_tick();  // the window is ready: a choice reads the list
    QFile list(ui_->folder.filePath("links.txt"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("http://a.example.org/\r\nhttp://b.example.org/\r\n");
    list.close();
    ui_->model.set_list_path(list.fileName().toStdString());
    ui_->view.sync();
    QTest::mouseClick(ui_->find<QRadioButton>("textListOption"), Qt::LeftButton);
    // The window's own timer takes the list up from the worker thread.
    QTRY_COMPARE_WITH_TIMEOUT(ui_->find<QLabel>("linksFoundLabel")->text(),
                              QString("Links found: 2"), 10000);
    QCOMPARE(ui_->model.state().link_count, 2);
    QVERIFY(!ui_->view.findChild<QTimer*>("listLoadPollTimer")->isActive());
}

void MainWindowTest::editing_a_break_box_sets_the_break() {
    auto* box = ui_->find<QLineEdit>("breakEdit3");
    box->selectAll();
    QTest::keyClicks(box, "25");
    QCOMPARE(ui_->model.controls().break_texts[3], std::string("25"));
    QCOMPARE(ui_->model.state().breaks[3], int16_t{25});
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(ui_->model.state().breaks[3], int16_t{0});

    auto* minutes = ui_->find<QLineEdit>("breakEdit6");
    minutes->selectAll();
    QTest::keyClicks(minutes, "3.5");
    QCOMPARE(ui_->model.state().breaks[6], int16_t{4});
}

void MainWindowTest::user_edits_and_clicks_reach_the_model() {
    auto* autorun_seconds = ui_->find<QLineEdit>("autorunSecondsEdit");
    autorun_seconds->selectAll();
    QTest::keyClicks(autorun_seconds, "45");
    QCOMPARE(ui_->model.controls().autorun_seconds, std::string("45"));
    auto* link_interval = ui_->find<QLineEdit>("linkIntervalEdit");
    link_interval->selectAll();
    QTest::keyClicks(link_interval, "7");
    QCOMPARE(ui_->model.controls().link_interval, std::string("7"));
    auto* list_path = ui_->find<QLineEdit>("listPathEdit");
    list_path->selectAll();
    // Typed text beyond ASCII reaches the model as UTF-8.
    QKeyEvent umlauts(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                      QString::fromUtf8("/tmp/gr\xC3\xBC\xC3\x9F"
                                        "e.txt"));
    QCoreApplication::sendEvent(list_path, &umlauts);
    QCOMPARE(ui_->model.controls().list_path, std::string("/tmp/gr\xC3\xBC\xC3\x9F"
                                                      "e.txt"));

    QTest::mouseClick(ui_->find<QCheckBox>("autorunDisabledCheck"), Qt::LeftButton);
    QCOMPARE(ui_->model.controls().autorun_disabled, int16_t{1});
    QTest::mouseClick(ui_->find<QCheckBox>("moverEnabledCheck"), Qt::LeftButton);
    QCOMPARE(ui_->model.controls().mover_enabled, int16_t{0});

    QTest::mouseClick(ui_->find<QRadioButton>("textListOption"), Qt::LeftButton);
    QCOMPARE(ui_->model.controls().list_source, ListSource::TextList);
    QVERIFY(ui_->find<QRadioButton>("textListOption")->isChecked());
    QVERIFY(!ui_->find<QRadioButton>("disabledOption")->isChecked());
}

void MainWindowTest::model_values_are_shown_without_running_handlers() {
    auto& controls = ui_->model.controls();
    const auto breaks_before = ui_->model.state().breaks;
    const std::string path_before = controls.list_path;
    // Values set straight into the model, as no handler would: the view shows them, and showing
    // them must not run the break box's Change or the option's Click.
    controls.break_texts[2] = "99";
    controls.list_source = ListSource::DefaultList;
    controls.clicks_enabled = 2;
    controls.convert_enabled = true;
    controls.links_found_caption = "Links found: 37";
    controls.position_colours[4] = pelmorand::Controls::kPositionSet;
    ui_->view.sync();

    QCOMPARE(ui_->find<QLineEdit>("breakEdit2")->text(), QString("99"));
    QVERIFY(ui_->model.state().breaks == breaks_before);
    QVERIFY(ui_->find<QRadioButton>("defaultListOption")->isChecked());
    QCOMPARE(controls.list_path, path_before);
    QCOMPARE(ui_->find<QCheckBox>("clicksEnabledCheck")->checkState(), Qt::PartiallyChecked);
    QVERIFY(ui_->find<QPushButton>("convertButton")->isEnabled());
    QCOMPARE(ui_->find<QLabel>("linksFoundLabel")->text(), QString("Links found: 37"));
    QCOMPARE(ui_->find<pelmorand::IndicatorShape>("positionIndicator4")->fill(), QColor(255, 0, 0));
    QCOMPARE(ui_->find<pelmorand::IndicatorShape>("positionIndicator3")->fill(), QColor(128, 0, 0));

    // A greyed box that the user clicks becomes checked.
    QTest::mouseClick(ui_->find<QCheckBox>("clicksEnabledCheck"), Qt::LeftButton);
    QCOMPARE(controls.clicks_enabled, int16_t{1});
    QCOMPARE(ui_->find<QCheckBox>("clicksEnabledCheck")->checkState(), Qt::Checked);
}

void MainWindowTest::a_capture_recolours_nothing_until_shown_and_del_recolours() {
    QVERIFY(ui_->show());
    ui_->model.state().info_window_hidden = 1;  // no info window in this test
    QTest::mouseClick(ui_->find<QPushButton>("positionButton1"), Qt::LeftButton);
    QCOMPARE(ui_->model.controls().window_state, WindowState::Minimised);
    QVERIFY(ui_->view.findChild<QTimer*>("capturePollTimer")->isActive());
    auto* shape = ui_->find<pelmorand::IndicatorShape>("positionIndicator1");
    QCOMPARE(shape->fill(), QColor(128, 0, 0));

    ui_->desktop.cursor = {321, 123};
    ui_->desktop.enter_states = {pelmorand::testing::kFreshPress};
    QTRY_VERIFY_WITH_TIMEOUT(!ui_->model.controls().capture_poll.enabled, 2000);
    QCOMPARE(shape->fill(), QColor(255, 0, 0));
    QVERIFY(!ui_->view.findChild<QTimer*>("capturePollTimer")->isActive());
    QCOMPARE(ui_->model.controls().window_state, WindowState::Normal);
    QVERIFY(!(ui_->view.windowState() & Qt::WindowMinimized));

    QTest::mouseClick(ui_->find<QPushButton>("unsetPositionButton1"), Qt::LeftButton);
    QCOMPARE(shape->fill(), QColor(128, 0, 0));
}

// Where the global Enter key cannot be read (Wayland), a position button brings up the pointing
// overlay; its point reaches the desktop before the capture's poll takes it, as Enter would.
void MainWindowTest::the_pointing_overlay_captures_with_enter_or_a_click_and_escape_cancels() {
    QVERIFY(ui_->show());
    ui_->model.state().info_window_hidden = 1;
    QPointF pointed(-1, -1);
    QSize pointed_on;
    ui_->view.use_capture_overlay([] { return QGuiApplication::primaryScreen(); },
                                  [this, &pointed, &pointed_on](QScreen*, QPointF at, QSize on) {
                                      pointed = at;
                                      pointed_on = on;
                                      // What the Wayland backend does with the point.
                                      ui_->desktop.cursor = {static_cast<int32_t>(at.x()),
                                                             static_cast<int32_t>(at.y())};
                                      ui_->desktop.enter_states = {pelmorand::testing::kFreshPress};
                                  });
    auto* overlay = ui_->view.findChild<QWidget*>("captureOverlay", Qt::FindDirectChildrenOnly);
    QVERIFY(overlay == nullptr);  // a window of its own
    const auto find_overlay = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String("captureOverlay")) {
                return top;
            }
        }
        return static_cast<QWidget*>(nullptr);
    };

    // Enter where the pointer stands.
    QTest::mouseClick(ui_->find<QPushButton>("positionButton2"), Qt::LeftButton);
    overlay = find_overlay();
    QVERIFY(overlay != nullptr);
    QVERIFY(overlay->isVisible());
    QMouseEvent motion(QEvent::MouseMove, QPointF(300, 200), overlay->mapToGlobal(QPointF(300, 200)),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(overlay, &motion);
    QTest::keyClick(overlay, Qt::Key_Return);
    QCOMPARE(pointed, QPointF(300, 200));
    QCOMPARE(pointed_on, overlay->size());  // what the desktop needs to place a maximised window
    QVERIFY(!overlay->isVisible());
    QVERIFY(!ui_->model.controls().capture_poll.enabled);
    QCOMPARE(ui_->model.state().click_x[2], 300);
    QCOMPARE(ui_->model.state().click_y[2], 200);
    QCOMPARE(ui_->model.state().click_active[2], int16_t{1});
    QCOMPARE(ui_->model.controls().window_state, WindowState::Normal);

    // A click is as good as Enter.
    QTest::mouseClick(ui_->find<QPushButton>("positionButton3"), Qt::LeftButton);
    QVERIFY(overlay->isVisible());
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    QCOMPARE(ui_->model.state().click_x[3], 40);
    QCOMPARE(ui_->model.state().click_y[3], 50);

    // Escape leaves the slot as it was.
    QTest::mouseClick(ui_->find<QPushButton>("positionButton4"), Qt::LeftButton);
    QVERIFY(overlay->isVisible());
    QTest::keyClick(overlay, Qt::Key_Escape);
    QVERIFY(!overlay->isVisible());
    QVERIFY(!ui_->model.controls().capture_poll.enabled);
    QCOMPARE(ui_->model.state().click_active[4], int16_t{0});
    QCOMPARE(ui_->model.controls().window_state, WindowState::Normal);

    // Closing the window while a capture waits takes the overlay along.
    QTest::mouseClick(ui_->find<QPushButton>("positionButton5"), Qt::LeftButton);
    QVERIFY(overlay->isVisible());
    ui_->view.close();
    QVERIFY(!overlay->isVisible());
}

void MainWindowTest::printed_links_are_painted_from_the_top_left_corner() {
    QVERIFY(ui_->show());
    auto* client = ui_->view.findChild<pelmorand::ClientArea*>("clientArea");
    const int line = client->printed_line_height();
    // Below the heading "Pagewisp" nothing stands between x 130 and 300 in the first lines.
    const QRect strip(130, 0, 170, 2 * line);
    const QImage before = client->grab(strip).toImage();

    ui_->model.controls().printed_lines.push_back("http://www.example.org/first-link");
    ui_->view.sync();
    const QImage one = client->grab(strip).toImage();
    QVERIFY2(one != before, "the first link is painted");
    QCOMPARE(one.copy(0, line, strip.width(), line), before.copy(0, line, strip.width(), line));

    ui_->model.controls().printed_lines.push_back("http://www.example.org/second-link");
    ui_->view.sync();
    const QImage two = client->grab(strip).toImage();
    QVERIFY2(two.copy(0, line, strip.width(), line) != before.copy(0, line, strip.width(), line),
             "the second link goes one line below");
}

void MainWindowTest::a_maximised_window_returns_to_its_size_at_the_next_idle_tick() {
    QVERIFY(ui_->show());
    ui_->view.showMaximized();
    QCOMPARE(ui_->model.controls().window_state, WindowState::Maximised);
    QTRY_COMPARE_WITH_TIMEOUT(ui_->model.controls().window_state, WindowState::Normal, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(ui_->view.size(), ui_->view.fixed_size(), 2000);
    QVERIFY(!(ui_->view.windowState() & Qt::WindowMaximized));

    ui_->view.resize(600, 700);  // a size dragged by the user
    QTRY_COMPARE_WITH_TIMEOUT(ui_->view.size(), ui_->view.fixed_size(), 2000);
}

void MainWindowTest::a_minimise_by_the_user_reaches_the_model() {
    QVERIFY(ui_->show());
    ui_->view.showMinimized();
    QCOMPARE(ui_->model.controls().window_state, WindowState::Minimised);
    // The idle watch leaves a minimised window as it is. Its ticks are seen by what they do:
    // "convert to txt" follows the HTML option.
    ui_->model.controls().list_source = ListSource::HtmlList;
    QTRY_VERIFY_WITH_TIMEOUT(ui_->model.controls().convert_enabled, 2000);
    QVERIFY(ui_->view.windowState() & Qt::WindowMinimized);
    QCOMPARE(ui_->model.controls().window_state, WindowState::Minimised);
    ui_->view.showNormal();
    QCOMPARE(ui_->model.controls().window_state, WindowState::Normal);
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
