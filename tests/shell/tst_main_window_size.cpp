/*
 * Checks that the main window's first size and its minimum size fit the screen's available area.
 * The table test passes plain sizes and frame margins to the two calculations, so it needs no real
 * screen of those sizes. The other test applies the result to a window before it is shown, then
 * checks it again once exposed.
 */
#include "shell/main_window_size.h"
#include "test_support.h"

#include <QMainWindow>
#include <QScreen>
#include <QTest>

class TestMainWindowSize : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fittedToTheScreen_data();
    void fittedToTheScreen();
    void firstWindowOnASmallScreen();
};

void TestMainWindowSize::fittedToTheScreen_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("initial");
    QTest::addColumn<QSize>("minimum");

    QTest::newRow("room for all") << QSize(1920, 1050) << QMargins(0, 30, 0, 0) << QSize(1200, 820)
                                  << QSize(520, 540);
    // The boundary case: 820 plus the 30 of the frame is exactly 850, so nothing is cut.
    QTest::newRow("just room") << QSize(1200, 850) << QMargins(0, 30, 0, 0) << QSize(1200, 820)
                               << QSize(520, 540);
    // 1600 × 1000 at scale 2, with a top panel of 24.
    QTest::newRow("scale 2") << QSize(800, 476) << QMargins(0, 24, 0, 0) << QSize(800, 452)
                             << QSize(520, 452);
    // 500 less 4 on each side leaves 492, below both 1200 and 520, so both widths shrink to it.
    // The height left, 866, cuts neither 820 nor 540.
    QTest::newRow("narrow and framed") << QSize(500, 900) << QMargins(4, 30, 4, 4) << QSize(492, 820)
                                       << QSize(492, 540);
}

void TestMainWindowSize::fittedToTheScreen()
{
    QFETCH(QSize, available);
    QFETCH(QMargins, frame);
    QFETCH(QSize, initial);
    QFETCH(QSize, minimum);

    QCOMPARE(MainWindowSize::initial(available, frame), initial);
    QCOMPARE(MainWindowSize::minimum(available, frame), minimum);
}

void TestMainWindowSize::firstWindowOnASmallScreen()
{
    // The offscreen screen is 800 × 600: smaller than the default size.
    QMainWindow window;
    auto *content = new QWidget;
    // The window owns the content from here on and deletes it.
    window.setCentralWidget(content);
    MainWindowSize::apply(&window, content);
    const QSize available = window.screen()->availableGeometry().size();
    QVERIFY(available.width() < MainWindowSize::defaultSize.width());
    QCOMPARE(window.width(), available.width());
    QVERIFY(window.height() < available.height());
    // The height kept back for the frame is tested only as a range, above 0 and up to 50.
    QVERIFY(window.height() >= available.height() - 50);
    QCOMPARE(content->minimumSize(), MainWindowSize::minimumContentSize);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, orvtest::patienceMs));
    QVERIFY(available.width() >= window.width() && available.height() >= window.height());
}

QTEST_MAIN(TestMainWindowSize)
#include "tst_main_window_size.moc"
