// The Preferences window's widgets: opened from the Program menu, laid out from its table, showing
// the preferences in force; OK writes pelmorand.ini's lines and the start at login, Cancel and the
// close box keep nothing, a time that does not read keeps the window open and saves nothing.
#include "ui/qt/preferences_window.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/ui/ui_harness.h"
#include "ui/preferences_window_layout.h"

using pelmorand::testing::UiHarness;

namespace {

// The desktop's record of the start at login, in memory.
class RecordedLoginStart final : public pelmorand::LoginStart {
public:
    bool enabled() const override { return on; }
    bool set_enabled(bool enabled, std::string&) override {
        on = enabled;
        ++changes;
        return true;
    }
    bool on = false;
    int changes = 0;
};

}  // namespace

class PreferencesWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void the_program_menu_opens_one_window();
    void the_window_is_laid_out_from_its_table();
    void the_defaults_are_shown();
    void ok_saves_the_files_lines_and_the_start_at_login();
    void cancel_and_the_close_box_save_nothing();
    void a_time_that_does_not_read_is_refused_in_the_window();
    void the_days_and_times_follow_the_working_hours_box();

private:
    pelmorand::PreferencesWindow* open() {
        ui_->view.findChild<QAction*>("preferencesAction")->trigger();
        return opener_->window();
    }
    template <typename T>
    T* in(pelmorand::PreferencesWindow* window, const char* name) {
        T* widget = window->findChild<T*>(name);
        if (widget == nullptr) {
            qFatal("no widget %s", name);
        }
        return widget;
    }
    QByteArray saved_preferences() {
        QFile file(ui_->folder.filePath("pelmorand.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void type_into(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    std::unique_ptr<UiHarness> ui_;
    RecordedLoginStart login_;
    std::unique_ptr<pelmorand::PreferencesWindowOpener> opener_;
};

void PreferencesWindowTest::init() {
    ui_ = std::make_unique<UiHarness>();
    login_ = RecordedLoginStart();
    // Wired as the program wires it.
    opener_ = std::make_unique<pelmorand::PreferencesWindowOpener>(
        [this] {
            return std::make_unique<pelmorand::PreferencesWindowModel>(
                ui_->model.preferences(), login_,
                [this](const pelmorand::Preferences& chosen, std::string& error) {
                    return ui_->model.set_preferences(chosen, &error);
                });
        },
        UiHarness::kDpi);
    ui_->view.on_preferences([this] { opener_->show(); });
}

void PreferencesWindowTest::cleanup() {
    opener_.reset();
    ui_.reset();
}

void PreferencesWindowTest::the_program_menu_opens_one_window() {
    pelmorand::PreferencesWindow* first = open();
    QVERIFY(first != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QCOMPARE(open(), first);  // a second choice brings the open one forward
    first->close();
    QTRY_VERIFY(opener_->window() == nullptr);
    QVERIFY(open() != nullptr);
}

void PreferencesWindowTest::the_window_is_laid_out_from_its_table() {
    pelmorand::PreferencesWindow* window = open();
    QCOMPARE(window->windowTitle(), QString("Preferences"));
    QCOMPARE(window->size(), QSize(369, 281));  // 5535 × 4215 twips at 96 DPI
    QCOMPARE(window->minimumSize(), window->maximumSize());
    const pelmorand::TwipsScale scale(UiHarness::kDpi, UiHarness::kDpi);
    for (const pelmorand::layout::ControlLayout& placed :
         pelmorand::layout::preferences_window_controls()) {
        const QString name = QString::fromStdString(pelmorand::layout::object_name(placed));
        QWidget* widget = window->findChild<QWidget*>(name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        const QRect where = scale.rect(placed.rect);
        // A check box may grow to its mark's height about the same middle line.
        QCOMPARE(widget->x(), where.x());
        QCOMPARE(widget->width(), where.width());
        QCOMPARE(widget->geometry().center().y(), where.center().y());
    }
    QVERIFY(in<QPushButton>(window, "okButton")->isDefault());
}

void PreferencesWindowTest::the_defaults_are_shown() {
    QVERIFY(saved_preferences().isEmpty());
    pelmorand::PreferencesWindow* window = open();
    QVERIFY(in<QCheckBox>(window, "keepAwakeCheck")->isChecked());
    QVERIFY(in<QCheckBox>(window, "stopOnLockCheck")->isChecked());
    QVERIFY(!in<QCheckBox>(window, "workingHoursCheck")->isChecked());
    const bool weekdays[] = {true, true, true, true, true, false, false};
    for (int day = 0; day < 7; ++day) {
        const QByteArray name = "workingDayBox" + QByteArray::number(day);
        QCOMPARE(in<QCheckBox>(window, name.constData())->isChecked(), weekdays[day]);
    }
    QCOMPARE(in<QLineEdit>(window, "workingFromEdit")->text(), QString("08:00"));
    QCOMPARE(in<QLineEdit>(window, "workingToEdit")->text(), QString("18:00"));
    QVERIFY(in<QCheckBox>(window, "trayIconCheck")->isChecked());
    QVERIFY(!in<QCheckBox>(window, "startAtLoginCheck")->isChecked());
    QCOMPARE(in<QLabel>(window, "preferencesProblemLabel")->text(), QString());

    // The box shows the desktop's record, whatever pelmorand.ini says.
    window->close();
    QTRY_VERIFY(opener_->window() == nullptr);
    login_.on = true;
    QVERIFY(in<QCheckBox>(open(), "startAtLoginCheck")->isChecked());
}

void PreferencesWindowTest::ok_saves_the_files_lines_and_the_start_at_login() {
    pelmorand::PreferencesWindow* window = open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    in<QCheckBox>(window, "keepAwakeCheck")->click();
    in<QCheckBox>(window, "workingHoursCheck")->click();
    in<QCheckBox>(window, "workingDayBox0")->click();  // Monday off
    in<QCheckBox>(window, "workingDayBox5")->click();  // Saturday on
    type_into(in<QLineEdit>(window, "workingFromEdit"), "22:00");
    type_into(in<QLineEdit>(window, "workingToEdit"), "6:15");
    in<QCheckBox>(window, "startAtLoginCheck")->click();
    in<QPushButton>(window, "okButton")->click();

    QTRY_VERIFY(opener_->window() == nullptr);
    QCOMPARE(saved_preferences(), QByteArray("keep_awake=0\n"
                                             "stop_on_lock=1\n"
                                             "working_hours=1\n"
                                             "working_days=tue,wed,thu,fri,sat\n"
                                             "working_from=22:00\n"
                                             "working_to=06:15\n"
                                             "tray_icon=1\n"));
    QVERIFY(login_.on);
    QCOMPARE(login_.changes, 1);
    QVERIFY(!ui_->model.preferences().keep_awake);  // followed from now on
    // Opened again, the window shows what was kept.
    window = open();
    QVERIFY(!in<QCheckBox>(window, "keepAwakeCheck")->isChecked());
    QCOMPARE(in<QLineEdit>(window, "workingToEdit")->text(), QString("06:15"));
}

void PreferencesWindowTest::cancel_and_the_close_box_save_nothing() {
    for (const char* how : {"cancel", "close box", "escape"}) {
        pelmorand::PreferencesWindow* window = open();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        in<QCheckBox>(window, "keepAwakeCheck")->click();
        in<QCheckBox>(window, "startAtLoginCheck")->click();
        if (QByteArray(how) == "cancel") {
            in<QPushButton>(window, "cancelButton")->click();
        } else if (QByteArray(how) == "close box") {
            window->close();
        } else {
            QTest::keyClick(window, Qt::Key_Escape);
        }
        QTRY_VERIFY2(opener_->window() == nullptr, how);
        QVERIFY2(saved_preferences().isEmpty(), how);
        QCOMPARE(login_.changes, 0);
        QVERIFY(ui_->model.preferences().keep_awake);
        // What the window showed is gone with it.
        QVERIFY2(in<QCheckBox>(open(), "keepAwakeCheck")->isChecked(), how);
        opener_->window()->close();
        QTRY_VERIFY(opener_->window() == nullptr);
    }
}

void PreferencesWindowTest::a_time_that_does_not_read_is_refused_in_the_window() {
    pelmorand::PreferencesWindow* window = open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    in<QCheckBox>(window, "workingHoursCheck")->click();
    type_into(in<QLineEdit>(window, "workingFromEdit"), "25:00");
    in<QPushButton>(window, "okButton")->click();
    QVERIFY(window->isVisible());
    QCOMPARE(opener_->window(), window);
    QVERIFY2(in<QLabel>(window, "preferencesProblemLabel")->text().contains("\"25:00\""),
             qPrintable(in<QLabel>(window, "preferencesProblemLabel")->text()));
    QVERIFY(saved_preferences().isEmpty());
    QCOMPARE(in<QLineEdit>(window, "workingFromEdit")->text(), QString("25:00"));  // kept to mend

    type_into(in<QLineEdit>(window, "workingFromEdit"), "07:30");
    QTest::keyClick(in<QLineEdit>(window, "workingFromEdit"), Qt::Key_Return);  // Enter is OK
    QTRY_VERIFY(opener_->window() == nullptr);
    QVERIFY(saved_preferences().contains("working_from=07:30\n"));
}

void PreferencesWindowTest::the_days_and_times_follow_the_working_hours_box() {
    pelmorand::PreferencesWindow* window = open();
    QCheckBox* hours = in<QCheckBox>(window, "workingHoursCheck");
    const auto editable = [&] {
        return in<QCheckBox>(window, "workingDayBox3")->isEnabled() &&
               in<QLineEdit>(window, "workingFromEdit")->isEnabled() &&
               in<QLineEdit>(window, "workingToEdit")->isEnabled();
    };
    QVERIFY(!editable());
    hours->click();
    QVERIFY(editable());
    hours->click();
    QVERIFY(!editable());
}

QTEST_MAIN(PreferencesWindowTest)
#include "preferences_window_test.moc"
