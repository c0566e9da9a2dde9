#pragma once

// Set-up shared by the account screen suites: the local service with alice signed in, a model
// with short polls, a clock the test moves by hand, and small helpers to find, click and type
// into the controls of a shown screen.

#include "support/keyboard.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

namespace accounttest {

inline OrvModel::Timing fastTiming()
{
    OrvModel::Timing timing;
    timing.gatePoll = std::chrono::milliseconds(5);
    timing.idlePoll = std::chrono::milliseconds(5);
    return timing;
}

struct Fixture : orvtest::ServiceFixture
{
    QDateTime clock = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);

    explicit Fixture(bool signedIn = true) : orvtest::ServiceFixture(fastTiming())
    {
        if (signedIn)
            signIn();
    }

    void advance(qint64 seconds) { clock = clock.addSecs(seconds); }

    // The requests the service received on a path, oldest first.
    QList<LocalService::Request> requestsTo(const QString &path) const { return orvtest::requestsTo(service, path); }

    bool waitForRequestsTo(const QString &path, int count = 1) const
    {
        return orvtest::waitForRequests(service, "POST", path, count);
    }

    // The JSON body of the last request with the method to the path.
    QJsonObject lastBody(const QByteArray &method, const QString &path) const
    {
        QJsonObject body;
        for (const LocalService::Request &request : requestsTo(path)) {
            if (request.method == method)
                body = request.json();
        }
        return body;
    }

    QStringList paths() const
    {
        QStringList found;
        for (const LocalService::Request &request : service.requests())
            found.append(request.path);
        return found;
    }
};

// A screen shown in its own active window.
template <typename Screen>
struct Shown
{
    std::unique_ptr<Screen> view;

    explicit Shown(std::unique_ptr<Screen> screen, QSize size = QSize(492, 548)) : view(std::move(screen))
    {
        view->resize(size);
        view->show();
        orvtest::keyboard::bringToFront(view.get());
    }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        T *widget = view->template findChild<T *>(name);
        if (!widget)
            qWarning("no widget %s", qPrintable(name));
        return widget;
    }

    QLineEdit *edit(const QString &name) const { return find<QLineEdit>(name); }
    QAbstractButton *button(const QString &name) const { return find<QAbstractButton>(name); }
    QString text(const QString &name) const { return find<QLabel>(name)->text(); }
    bool enabled(const QString &name) const { return find(name)->isEnabled(); }
    bool shown(const QString &name) const { return find(name)->isVisibleTo(view.get()); }

    void click(const QString &name) const
    {
        QAbstractButton *target = button(name);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    // Replaces the field's text as a user would: select all, then type.
    void type(const QString &name, const QString &text) const
    {
        QLineEdit *field = edit(name);
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
};

} // namespace accounttest
