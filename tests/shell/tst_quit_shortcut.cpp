// Ctrl+Q quits whatever the platform theme makes of Qt's standard Quit keys: a theme may map them
// to nothing (qt6ct does), to Ctrl+Q itself, or to other keys that then quit as well.

#include "shell/quit_shortcut.h"
#include "test_support.h"

#include <QApplication>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using Keys = QList<QKeySequence>;

class TestQuitShortcut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysWhateverTheThemeMaps_data()
    {
        QTest::addColumn<Keys>("standard");
        QTest::addColumn<Keys>("keys");
        const QKeySequence ctrlQ(Qt::CTRL | Qt::Key_Q);
        const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
        QTest::newRow("empty") << Keys{} << Keys{ctrlQ};
        QTest::newRow("an empty sequence") << Keys{QKeySequence()} << Keys{ctrlQ};
        QTest::newRow("Ctrl+Q") << Keys{ctrlQ} << Keys{ctrlQ};
        QTest::newRow("others") << Keys{ctrlW, ctrlQ, ctrlW} << Keys{ctrlQ, ctrlW};
    }

    void keysWhateverTheThemeMaps()
    {
        QFETCH(Keys, standard);
        QFETCH(Keys, keys);
        QCOMPARE(QuitShortcut::keys(standard), keys);
    }

    // Ctrl+Q reaches the shortcut from any window of the application. The offscreen platform's
    // theme maps the standard Quit keys to none, as qt6ct does.
    void ctrlQQuitsWithNoStandardQuitKeys()
    {
        QWidget window;
        QShortcut *quit = QuitShortcut::install(&window);
        QSignalSpy activated(quit, &QShortcut::activated);
        window.show();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, orvtest::patienceMs));
        QTest::keyClick(&other, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(activated.count(), 1);
    }
};

QTEST_MAIN(TestQuitShortcut)
#include "tst_quit_shortcut.moc"
