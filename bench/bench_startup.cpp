// The app's start at a large account: the local service holds 20,000 tasks and 2,000 summaries,
// the keyring holds a session for it, and the app is launched five times on the X display of the
// environment; each launch ends once the screen has been still for three seconds.
//
//     scripts/with-xserver scripts/with-keyring build/bench/bench_startup [options] [APP...]
//
// Several apps (builds of the same service address) are launched in turn, round robin, so that
// they share the machine's load alike. For each app it prints the median and the least of:
// - what anyone can see of any build: the main window mapped (the X server's map notice), the
//   first snapshot request reaching the service, the last change of the screen before it went
//   still (the X server's damage notices), the snapshot requests of the launch, and the
//   process's CPU time, minor page faults and peak resident memory;
// - the steps of the app's own start-up trace (ORV_TRACE_STARTUP=1), where it prints them, and
//   how many snapshots it decoded and skipped.
// Every time is in ms since the launch.
//
// Options: --launches N (5), --tasks N (20000), --summaries N (2000), --settle MS (3000),
// --timeout MS (30000).

#include "bench_seed.h"
#include "localservice/local_service.h"
#include "model/startup_trace.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <qt6keychain/keychain.h>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

using StartupTrace::bootClockMs;
using StartupTrace::processStartMs;

struct Options
{
    int launches = 5;
    int tasks = 20000;
    int summaries = 2000;
    int settleMs = 3000;
    int timeoutMs = 30000;
    QStringList apps;
};

// Watches the X server on a connection of its own: maps of top-level windows and every change
// of the screen's contents.
class ScreenWatch
{
public:
    bool start()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            return false;
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        m_damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, m_damage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(m_connection);
        m_thread = std::thread([this] { run(); });
        return true;
    }

    ~ScreenWatch()
    {
        if (m_thread.joinable()) {
            m_stopping = true;
            // Any request with a reply wakes the thread's wait.
            xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
            xcb_map_window(m_connection, XCB_NONE);
            xcb_flush(m_connection);
            m_thread.join();
        }
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_maps.clear();
        m_changes.clear();
    }

    std::vector<Clock::time_point> maps()
    {
        std::lock_guard lock(m_mutex);
        return m_maps;
    }

    std::vector<Clock::time_point> changes()
    {
        std::lock_guard lock(m_mutex);
        return m_changes;
    }

private:
    void run()
    {
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
            const Clock::time_point now = Clock::now();
            const uint8_t type = event->response_type & 0x7f;
            {
                std::lock_guard lock(m_mutex);
                if (type == XCB_MAP_NOTIFY)
                    m_maps.push_back(now);
                else if (type == m_damageEvent)
                    m_changes.push_back(now);
            }
            if (type == m_damageEvent) {
                // Taken as seen, so that the next change is reported again.
                xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
                xcb_flush(m_connection);
            }
            free(event);
            if (m_stopping)
                break;
        }
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_damage_damage_t m_damage = 0;
    uint8_t m_damageEvent = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_maps;
    std::vector<Clock::time_point> m_changes;
};

// The trace lines the app writes, read off its stderr on a thread of their own.
class TraceReader
{
public:
    struct Line
    {
        double ms = 0; // as the app wrote it: since its start, as /proc knows it
        std::string step;
    };

    explicit TraceReader(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~TraceReader() { finish(); }

    // Once the app has gone: every line it wrote.
    std::vector<Line> finish()
    {
        if (m_thread.joinable()) {
            m_thread.join();
            close(m_fd);
        }
        return lines();
    }

    std::vector<Line> lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    void run()
    {
        std::string pending;
        char buffer[4096];
        while (true) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending.append(buffer, size_t(n));
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                parse(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
    }

    void parse(const std::string &text)
    {
        static const std::string prefix = "orv-startup: ";
        if (text.compare(0, prefix.size(), prefix) != 0)
            return;
        char *rest = nullptr;
        const double ms = std::strtod(text.c_str() + prefix.size(), &rest);
        if (!rest || std::strncmp(rest, " ms ", 4) != 0)
            return;
        std::lock_guard lock(m_mutex);
        m_lines.push_back({ms, std::string(rest + 4)});
    }

    const int m_fd;
    std::mutex m_mutex;
    std::vector<Line> m_lines;
    std::thread m_thread;
};

struct Launch
{
    std::map<std::string, double> figures; // name -> value; times in ms since the launch
    bool finished = false;
};

void seed(LocalService::Account &account, const Options &options)
{
    const QDate today = QDate::currentDate();
    for (const QJsonValue &calendar : benchseed::calendars())
        account.calendars.append(calendar.toObject());
    for (int i = 0; i < options.tasks; ++i)
        account.tasks.append(benchseed::task(i, today));
    for (int i = 0; i < options.summaries; ++i)
        account.summaries.append(QJsonObject{{"id", today.addDays(-i).toString(Qt::ISODate)},
                                             {"text", QStringLiteral("今天完成了第 %1 项计划，明天继续。").arg(i)},
                                             {"version", 1}});
}

bool storeToken(const QString &token)
{
    auto *job = new QKeychain::WritePasswordJob(QStringLiteral("com.velnor.orv.publicpreview.mac.session"));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(QStringLiteral("active"));
    job->setBinaryData(token.toUtf8());
    QEventLoop loop;
    bool stored = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        stored = done->error() == QKeychain::NoError;
        loop.quit();
    });
    job->start();
    loop.exec();
    return stored;
}

// Runs the app once; nullopt when it could not be started.
std::optional<Launch> launch(const QString &app, LocalService &service, ScreenWatch &screen, const Options &options)
{
    QTemporaryDir scratch;
    QDir(scratch.path()).mkpath(QStringLiteral("home"));
    QDir(scratch.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(scratch.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A fresh home (no settings: the desktop widget shows, as on a first start) and runtime folder
    // (no running instance to hand over to); the display and the session bus stay.
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        if (text.rfind("HOME=", 0) == 0 || text.rfind("XDG_RUNTIME_DIR=", 0) == 0
            || text.rfind("ORV_TRACE_STARTUP=", 0) == 0)
            continue;
        environment.push_back(text);
    }
    environment.push_back("HOME=" + scratch.filePath(QStringLiteral("home")).toStdString());
    environment.push_back("XDG_RUNTIME_DIR=" + scratch.filePath(QStringLiteral("run")).toStdString());
    environment.push_back("ORV_TRACE_STARTUP=1");
    std::vector<char *> envp;
    for (std::string &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string program = app.toStdString();
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    service.clearRequests();
    screen.reset();
    std::vector<std::pair<Clock::time_point, QString>> snapshotRequests;
    const QMetaObject::Connection logging = QObject::connect(
        &service, &LocalService::requestReceived, [&snapshotRequests](const LocalService::Request &request) {
            if ((request.method == "GET" && request.path == QLatin1String("v1/tasks"))
                || (request.method == "POST" && request.path == QLatin1String("v1/schedule/range")))
                snapshotRequests.emplace_back(Clock::now(), request.path);
        });

    const double bootAtLaunch = bootClockMs();
    const Clock::time_point launched = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        QObject::disconnect(logging);
        return std::nullopt;
    }
    // The app's trace counts from its start as /proc knows it, a little before the launch.
    const double traceShift = processStartMs(pid).value_or(bootAtLaunch) - bootAtLaunch;
    auto reader = std::make_unique<TraceReader>(pipeFds[0]);

    // Until the screen has been still for the settling time since the first snapshot request
    // (and the trace's last step, where there is a trace), or the time-out.
    Launch result;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        if (msBetween(launched, now) > options.timeoutMs) {
            loop.quit();
            return;
        }
        if (snapshotRequests.empty())
            return;
        const std::vector<Clock::time_point> changes = screen.changes();
        const Clock::time_point last = changes.empty() ? snapshotRequests.front().first : changes.back();
        bool traced = false;
        bool painted = false;
        for (const TraceReader::Line &line : reader->lines()) {
            traced = true;
            painted = painted || line.step == "first complete paint";
        }
        if ((!traced || painted) && msBetween(std::max(last, snapshotRequests.front().first), now) > options.settleMs) {
            result.finished = true;
            loop.quit();
        }
    });
    poll.start(20);
    loop.exec();
    QObject::disconnect(logging);

    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const std::vector<TraceReader::Line> lines = reader->finish(); // the pipe is at its end

    std::map<std::string, double> &f = result.figures;
    const auto cpuMs = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    f["cpu ms"] = cpuMs(usage.ru_utime) + cpuMs(usage.ru_stime);
    f["minor faults"] = double(usage.ru_minflt);
    f["peak RSS MB"] = double(usage.ru_maxrss) / 1024.0;
    const std::vector<Clock::time_point> maps = screen.maps();
    if (!maps.empty())
        f["window mapped"] = msBetween(launched, maps.front());
    if (!snapshotRequests.empty())
        f["first request at service"] = msBetween(launched, snapshotRequests.front().first);
    f["snapshot requests"] = double(snapshotRequests.size());
    std::vector<Clock::time_point> changes = screen.changes();
    if (!changes.empty())
        f["painting finished"] = msBetween(launched, changes.back());

    for (const TraceReader::Line &line : lines) {
        if (line.step.rfind("snapshot decoded", 0) == 0)
            f["trace: snapshots decoded"] += 1;
        else if (line.step.rfind("snapshot unchanged", 0) == 0)
            f["trace: snapshots not decoded"] += 1;
        else
            f["trace: " + line.step] = line.ms + traceShift;
    }
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().trimmed());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const auto number = [&](int &into) {
            if (i + 1 < arguments.size())
                into = arguments.at(++i).toInt();
        };
        if (argument == QLatin1String("--launches"))
            number(options.launches);
        else if (argument == QLatin1String("--tasks"))
            number(options.tasks);
        else if (argument == QLatin1String("--summaries"))
            number(options.summaries);
        else if (argument == QLatin1String("--settle"))
            number(options.settleMs);
        else if (argument == QLatin1String("--timeout"))
            number(options.timeoutMs);
        else
            options.apps.append(argument);
    }
    if (options.apps.isEmpty())
        options.apps.append(QStringLiteral(ORV_BENCH_APP));
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "bench_startup needs an X display and a session bus with a Secret Service:\n"
                             "  scripts/with-xserver scripts/with-keyring %s\n", argv[0]);
        return 2;
    }

    const QUrl base(QStringLiteral(ORV_SERVICE_BASE_URL));
    LocalService service;
    if (!service.listen(QHostAddress::LocalHost, quint16(base.port()))) {
        std::fprintf(stderr, "bench_startup: cannot listen on 127.0.0.1:%d, where the app looks for its service\n",
                     base.port());
        return 1;
    }
    LocalService::Account &account =
        service.createAccount(QStringLiteral("bench"), QStringLiteral("bench12345"), QStringLiteral("13900000000"));
    seed(account, options);
    if (!storeToken(service.issueToken(QStringLiteral("bench")))) {
        std::fprintf(stderr, "bench_startup: the keyring did not take the session\n");
        return 1;
    }
    ScreenWatch screen;
    if (!screen.start()) {
        std::fprintf(stderr, "bench_startup: no X display with the DAMAGE extension\n");
        return 1;
    }

    std::printf("%d tasks, %d summaries; %d launches of each app, round robin; load average before: %s\n",
                options.tasks, options.summaries, options.launches, qPrintable(loadAverage()));
    std::vector<std::vector<Launch>> results(size_t(options.apps.size()));
    for (int round = 0; round < options.launches; ++round) {
        for (qsizetype a = 0; a < options.apps.size(); ++a) {
            std::optional<Launch> one = launch(options.apps.at(a), service, screen, options);
            if (!one) {
                std::fprintf(stderr, "bench_startup: cannot start %s\n", qPrintable(options.apps.at(a)));
                return 1;
            }
            if (!one->finished)
                std::fprintf(stderr, "bench_startup: %s did not settle within %d ms\n",
                             qPrintable(options.apps.at(a)), options.timeoutMs);
            results[size_t(a)].push_back(std::move(*one));
        }
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));

    for (qsizetype a = 0; a < options.apps.size(); ++a) {
        std::printf("\n%s\n", qPrintable(options.apps.at(a)));
        std::map<std::string, std::vector<double>> columns;
        for (const Launch &one : results[size_t(a)]) {
            for (const auto &[name, value] : one.figures)
                columns[name].push_back(value);
        }
        for (const auto &[name, values] : columns) {
            std::printf("  %-34s median %9.1f   min %9.1f   (%zu of %zu launches)\n", name.c_str(), median(values),
                        *std::min_element(values.begin(), values.end()), values.size(),
                        results[size_t(a)].size());
        }
    }
    return 0;
}
