// Where the desktop widget's window stands for given screens and their free areas.

#include "widget/desktop_widget_placement.h"

#include <QTest>

// Checks placement as plain rectangle arithmetic: from a screen's geometry and its free area to
// the window's frame and its top and bottom insets, and from a list of screens to the one the
// window belongs on. Qt Test runs each check once per row of the table filled by the slot with the
// same name plus `_data`. Columns are fetched by name and type, so a renamed column must change in
// both slots.
class TestDesktopWidgetPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first two columns go in, the other three are expected. Space taken at the top or bottom
    // becomes an inset and leaves the frame alone; space taken on the left moves the frame.
    void onScreen_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");

        const QRect hd(0, 0, 1920, 1080);
        QTest::newRow("free screen") << hd << hd << QRect(0, 0, 350, 1080) << 0 << 0;
        QTest::newRow("top panel") << hd << QRect(0, 32, 1920, 1048) << QRect(0, 0, 350, 1080) << 32 << 0;
        // The free area ends at 32 + 1000 = 1032, so 1080 - 1032 = 48 remain for the bottom inset.
        QTest::newRow("top panel and bottom dock")
            << hd << QRect(0, 32, 1920, 1000) << QRect(0, 0, 350, 1080) << 32 << 48;
        // A dock on the left: the window starts where the dock ends, full height all the same.
        QTest::newRow("left dock") << hd << QRect(64, 32, 1856, 1048) << QRect(64, 0, 350, 1080) << 32 << 0;
        // Narrower than 350: the frame shrinks to the 300 there are.
        QTest::newRow("narrow screen") << QRect(0, 0, 300, 600) << QRect(0, 0, 300, 600) << QRect(0, 0, 300, 600)
                                       << 0 << 0;
        // The dock's 50 come off first: 300 - 50 = 250 wide, starting at x 50.
        QTest::newRow("narrow screen, left dock")
            << QRect(0, 0, 300, 600) << QRect(50, 0, 250, 600) << QRect(50, 0, 250, 600) << 0 << 0;
        // The second monitor of a pair, right of the first and lower.
        QTest::newRow("second screen") << QRect(1920, 120, 2560, 1440) << QRect(1920, 150, 2560, 1410)
                                       << QRect(1920, 120, 350, 1440) << 30 << 0;
        // A work area published for the whole X screen counts only where it overlaps this one.
        QTest::newRow("work area beyond the screen")
            << QRect(1920, 0, 1280, 1024) << QRect(0, 28, 3200, 1052) << QRect(1920, 0, 350, 1024) << 28 << 0;
        // This area ends at x 1920, just where the screen starts, so they share nothing. The
        // result is that of a free screen, not an empty frame.
        QTest::newRow("work area off the screen")
            << QRect(1920, 0, 1280, 1024) << QRect(0, 0, 1920, 1080) << QRect(1920, 0, 350, 1024) << 0 << 0;
    }

    void onScreen()
    {
        QFETCH(QRect, geometry);
        QFETCH(QRect, available);
        QFETCH(QRect, frame);
        QFETCH(int, top);
        QFETCH(int, bottom);
        const DesktopWidgetPlacement placement = DesktopWidgetPlacement::onScreen(geometry, available);
        QCOMPARE(placement.frame, frame);
        QCOMPARE(placement.insets.top, top);
        QCOMPARE(placement.insets.bottom, bottom);
    }

    void screenIndex_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<std::optional<QRect>>("shown");
        // An index into `screens`, or -1 when there is no main screen.
        QTest::addColumn<int>("preferred");
        QTest::addColumn<std::optional<int>>("index");

        const QRect left(0, 0, 1920, 1080);
        const QRect right(1920, 0, 2560, 1440);
        const QList<QRect> two{left, right};
        // The preferred 0 would point past the end of an empty list, so the answer is no index at
        // all.
        QTest::newRow("no screens") << QList<QRect>{} << std::optional<QRect>() << 0 << std::optional<int>();
        QTest::newRow("hidden: the main screen") << two << std::optional<QRect>() << 1 << std::optional<int>(1);
        QTest::newRow("hidden, no main screen") << two << std::optional<QRect>() << -1 << std::optional<int>(0);
        // The frame starts at x 1920, within `right`: index 1 wins over the preferred 0.
        QTest::newRow("shown: stays on its screen")
            << two << std::optional<QRect>(QRect(1920, 0, 350, 1440)) << 0 << std::optional<int>(1);
        // Its screen was unplugged: to the main one.
        QTest::newRow("its screen removed")
            << QList<QRect>{left} << std::optional<QRect>(QRect(1920, 0, 350, 1440)) << 0 << std::optional<int>(0);
    }

    void screenIndex()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(std::optional<QRect>, shown);
        QFETCH(int, preferred);
        QFETCH(std::optional<int>, index);
        QCOMPARE(DesktopWidgetPlacement::screenIndex(screens, shown, preferred), index);
    }
};

QTEST_APPLESS_MAIN(TestDesktopWidgetPlacement)
#include "tst_desktop_widget_placement.moc"
