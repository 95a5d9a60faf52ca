// The main window as a screen reader reads it through Qt's accessibility interfaces (which the
// AT-SPI bridge hands on): every text box and check box has a name that says what it is, the
// same visible texts ("Enabled" twice, seven "Break" boxes) no longer stand for different
// controls, and each position indicator is a text saying whether its position is set.
#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QSet>
#include <QTest>

#include "tests/ui/ui_harness.h"
#include "ui/qt/client_area.h"

namespace pelmorand {
namespace {

QString accessible_name(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void everyTextBoxAndCheckBoxHasANameOfItsOwn_data();
    void everyTextBoxAndCheckBoxHasANameOfItsOwn();
    void theNamesTellTheControlsApart();
    void theIndicatorsReadAsTextsThatSayTheirState();
};

void AccessibilityTest::everyTextBoxAndCheckBoxHasANameOfItsOwn_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("name");
    QTest::newRow("list path") << "listPathEdit"
                               << "Link list file path";
    QTest::newRow("link interval") << "linkIntervalEdit"
                                   << "Seconds between links";
    QTest::newRow("break after position 3") << "breakEdit2"
                                            << "Break after position 3, seconds";
    QTest::newRow("break after the cycle") << "breakEdit6"
                                           << "Break after the click cycle, minutes";
    QTest::newRow("autorun seconds") << "autorunSecondsEdit"
                                     << "Seconds without a movement before the autorun";
    QTest::newRow("mover") << "moverEnabledCheck"
                           << "Mouse mover enabled";
    QTest::newRow("clicks") << "clicksEnabledCheck"
                            << "Mouse clicks enabled";
    QTest::newRow("autorun disabled") << "autorunDisabledCheck"
                                      << "Autorun disabled";
    QTest::newRow("delete position 2") << "unsetPositionButton1"
                                       << "Delete Position 2";
}

void AccessibilityTest::everyTextBoxAndCheckBoxHasANameOfItsOwn() {
    QFETCH(QString, object);
    QFETCH(QString, name);
    testing::UiHarness ui;
    QWidget* widget = ui.view.findChild<QWidget*>(object);
    QVERIFY(widget != nullptr);
    QCOMPARE(accessible_name(widget), name);
}

void AccessibilityTest::theNamesTellTheControlsApart() {
    testing::UiHarness ui;
    QSet<QString> names;
    int controls = 0;
    for (QWidget* widget : ui.view.findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(widget) == nullptr &&
            qobject_cast<QCheckBox*>(widget) == nullptr) {
            continue;
        }
        ++controls;
        const QString name = accessible_name(widget);
        QVERIFY2(!name.isEmpty(), qPrintable(widget->objectName() + " has no name"));
        QVERIFY2(!names.contains(name), qPrintable(name + " names two controls"));
        names.insert(name);
    }
    QCOMPARE(controls, 13);  // ten text boxes, three check boxes
    // The visible texts stay as they were.
    QCOMPARE(ui.find<QCheckBox>("moverEnabledCheck")->text(), QString("Enabled"));
}

void AccessibilityTest::theIndicatorsReadAsTextsThatSayTheirState() {
    testing::UiHarness ui;
    for (int slot = 0; slot < 6; ++slot) {
        auto* indicator =
            ui.find<IndicatorShape>(qPrintable(QString("positionIndicator%1").arg(slot)));
        QVERIFY(indicator != nullptr);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(indicator);
        QVERIFY(face != nullptr);
        QCOMPARE(face->role(), QAccessible::StaticText);
        QCOMPARE(face->text(QAccessible::Name), QString("Position %1: not set").arg(slot + 1));
    }
    // Position 5 captured: Enter while its capture waits.
    ui.model.start_capture(4);
    ui.desktop.enter_states.push_back(testing::kFreshPress);
    ui.model.on_capture_poll();
    ui.view.sync();
    QCOMPARE(ui.model.state().click_active[4], int16_t{1});
    QCOMPARE(accessible_name(ui.find<IndicatorShape>("positionIndicator4")),
             QString("Position 5: set"));
    QCOMPARE(accessible_name(ui.find<IndicatorShape>("positionIndicator3")),
             QString("Position 4: not set"));
}

}  // namespace pelmorand

QTEST_MAIN(pelmorand::AccessibilityTest)
#include "accessibility_test.moc"
