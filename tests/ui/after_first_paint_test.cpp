// Work that waits for the window: it runs once, after the window's first paint, never before;
// and a window that is never painted gets it after the longest wait all the same.
#include "ui/qt/after_first_paint.h"

#include <QTest>
#include <QWidget>

namespace {

// A window that counts its paints.
class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

}  // namespace

class AfterFirstPaintTest : public QObject {
    Q_OBJECT

private slots:
    void the_work_waits_for_the_first_paint_and_runs_once();
    void a_window_never_painted_gets_the_work_after_the_longest_wait();
};

void AfterFirstPaintTest::the_work_waits_for_the_first_paint_and_runs_once() {
    CountingWindow window;
    window.resize(200, 100);
    int runs = 0;
    int paints_seen_by_work = -1;
    pelmorand::after_first_paint(
        window,
        [&] {
            ++runs;
            paints_seen_by_work = window.paints;
        },
        60000);
    QTest::qWait(50);  // the event loop turns, but nothing has been painted yet
    QCOMPARE(runs, 0);

    window.show();
    QVERIFY(QTest::qWaitFor([&] { return runs > 0; }, 5000));
    QVERIFY2(paints_seen_by_work >= 1, "the work ran before the window was painted");

    window.update();
    QVERIFY(QTest::qWaitFor([&] { return window.paints > paints_seen_by_work; }, 5000));
    QTest::qWait(50);
    QCOMPARE(runs, 1);
}

void AfterFirstPaintTest::a_window_never_painted_gets_the_work_after_the_longest_wait() {
    CountingWindow window;
    int runs = 0;
    pelmorand::after_first_paint(
        window, [&] { ++runs; }, 200);
    QTest::qWait(50);
    QCOMPARE(runs, 0);
    QVERIFY(QTest::qWaitFor([&] { return runs == 1; }, 5000));
    QCOMPARE(window.paints, 0);
    QTest::qWait(300);
    QCOMPARE(runs, 1);
}

QTEST_MAIN(AfterFirstPaintTest)
#include "after_first_paint_test.moc"
