// orv-localservice: the in-memory schedule service for local development. It listens on the
// loopback interface only, creates one demo account with a few tasks of today's month, week and
// day, and prints the SMS codes it would send, since no real SMS leaves this machine.

#include "localservice/local_service.h"
#include "localservice/recurrence_expansion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QJsonObject>
#include <QTextStream>

namespace {

// Stores the task under the first day of its plan period rather than the given day. With
// 2024-05-17, a Friday, a "month" task gets 2024-05-01 and a "week" task Monday 2024-05-13, while
// a "daily" one keeps the date.
QJsonObject demoTask(const QString &id, const QDate &day, const QString &scope, const QString &title)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("day"), RecurrenceExpansion::dayKey(RecurrenceExpansion::periodStart(day, scope))},
            {QStringLiteral("title"), title},
            {QStringLiteral("done"), false},
            {QStringLiteral("version"), 1},
            {QStringLiteral("scope"), scope}};
}

// Fills the account in place through the reference. Calendars come first, so the calendar ids that
// the tasks name below already exist in the account.
void seedDemo(LocalService::Account &account)
{
    // Read once, so that every entry is derived from the same date even when midnight passes
    // during seeding.
    const QDate today = QDate::currentDate();
    account.calendars.append({{QStringLiteral("id"), QStringLiteral("cal-work-default")},
                              {QStringLiteral("name"), QStringLiteral("工作")},
                              {QStringLiteral("color"), QStringLiteral("#0071E3")},
                              {QStringLiteral("version"), 1}});
    account.calendars.append({{QStringLiteral("id"), QStringLiteral("cal-life")},
                              {QStringLiteral("name"), QStringLiteral("生活")},
                              {QStringLiteral("color"), QStringLiteral("#34C759")},
                              {QStringLiteral("version"), 1}});
    account.tasks.append(demoTask(QStringLiteral("demo-month-1"), today, QStringLiteral("month"),
                                  QStringLiteral("整理本月预算")));
    account.tasks.append(demoTask(QStringLiteral("demo-week-1"), today, QStringLiteral("week"),
                                  QStringLiteral("完成周报")));
    // Built in a local object because the extra fields have to be in place before append, which
    // stores a copy.
    QJsonObject standup = demoTask(QStringLiteral("demo-day-1"), today, QStringLiteral("daily"),
                                   QStringLiteral("晨会"));
    // Has to match the id of a calendar appended above.
    standup.insert(QStringLiteral("calendarID"), QStringLiteral("cal-work-default"));
    // A repeating task is stored once, with its rule. The rule has to keep to
    // RecurrenceExpansion::isUnit and an interval from 1 to maxInterval, since periodKeysInMonth
    // returns no keys for other values.
    standup.insert(QStringLiteral("recurrence"),
                   QJsonObject{{QStringLiteral("unit"), QStringLiteral("daily")},
                               {QStringLiteral("interval"), 1}});
    account.tasks.append(standup);
    QJsonObject walk = demoTask(QStringLiteral("demo-day-2"), today, QStringLiteral("daily"),
                                QStringLiteral("傍晚散步"));
    walk.insert(QStringLiteral("calendarID"), QStringLiteral("cal-life"));
    account.tasks.append(walk);
    QJsonObject read = demoTask(QStringLiteral("demo-day-3"), today, QStringLiteral("daily"),
                                QStringLiteral("读书 30 分钟"));
    // Replaces the false that demoTask put under the same key.
    read.insert(QStringLiteral("done"), true);
    account.tasks.append(read);
    // Dated tomorrow, so on the last day of a month this task belongs to the next month.
    account.tasks.append(demoTask(QStringLiteral("demo-day-4"), today.addDays(1),
                                  QStringLiteral("daily"), QStringLiteral("去银行办事")));
    // A summary is identified by the day key of the day it describes, here yesterday.
    account.summaries.append({{QStringLiteral("id"), RecurrenceExpansion::dayKey(today.addDays(-1))},
                              {QStringLiteral("text"), QStringLiteral("昨天把积压的邮件都回完了。")},
                              {QStringLiteral("version"), 1}});
}

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the parser reads the arguments and before the event loop starts.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orv-localservice"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("In-memory schedule service for local development."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."),
                                        QStringLiteral("N"), QStringLiteral("8787"));
    const QCommandLineOption accountOption(QStringLiteral("demo-account"),
                                           QStringLiteral("Login name of the demo account."),
                                           QStringLiteral("name"), QStringLiteral("demo"));
    const QCommandLineOption passwordOption(QStringLiteral("demo-password"),
                                            QStringLiteral("Password of the demo account."),
                                            QStringLiteral("password"), QStringLiteral("demo12345"));
    const QCommandLineOption phoneOption(QStringLiteral("demo-phone"),
                                         QStringLiteral("Phone number of the demo account."),
                                         QStringLiteral("phone"), QStringLiteral("13800000000"));
    parser.addOptions({portOption, accountOption, passwordOption, phoneOption});
    // On --help, an unknown option or a missing value this call ends the process itself, so the
    // code below runs only with options that parsed.
    parser.process(app);

    // Declared before the service, so the streams outlive it: the lambdas connected below hold a
    // reference to this one.
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // Text such as "abc" or "-1" fails in toUInt, while 70000 parses and is caught by the range
    // test. Without that test the quint16 cast below would wrap it to 4464.
    if (!portOk || port == 0 || port > 65535) {
        err << "orv-localservice: --port needs a number from 1 to 65535\n";
        // Exit code 2 means a bad argument, 1 a port that could not be opened.
        return 2;
    }

    LocalService service;
    QObject::connect(&service, &LocalService::codeIssued,
                     [&out](const QString &phone, const QString &purpose, const QString &code) {
                         // Qt::endl flushes, so the code shows at once even when the output goes
                         // to a pipe or a file.
                         out << "SMS " << phone << " (" << purpose << "): " << code << Qt::endl;
                     });
    // One line per request; the service's own log of requests (bodies included) is for tests and
    // is emptied at once here.
    QObject::connect(&service, &LocalService::requestReceived,
                     [&out, &service](const LocalService::Request &request) {
                         // Printed before the log is cleared, so the line does not depend on
                         // whether the referenced request lives in that log.
                         out << request.method << ' ' << request.path << Qt::endl;
                         service.clearRequests();
                     });
    if (!service.listen(QHostAddress::LocalHost, quint16(port))) {
        err << "orv-localservice: cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }
    // Reached only once the port is open, so a failed start leaves no account behind.
    seedDemo(service.createAccount(parser.value(accountOption), parser.value(passwordOption),
                                   parser.value(phoneOption)));

    out << "Schedule service at " << service.baseUrl().toString() << Qt::endl;
    out << "Demo account: " << parser.value(accountOption) << " (phone "
        << parser.value(phoneOption) << ')' << Qt::endl;
    // Runs the event loop until the application quits. The service is a local object, so it lasts
    // exactly as long as this call needs it.
    return app.exec();
}
