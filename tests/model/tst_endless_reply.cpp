// A service that streams a reply body without end, as fast as the socket takes it, while the
// client's main thread is busy: the client must cut the body at its limit without Qt buffering
// the stream meanwhile. The service runs on a thread of its own so that it keeps writing while
// the main thread stalls.

#include "test_support.h"

#include <QFile>
#include <QNetworkReply>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define ORV_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_UNDER_ASAN 1
#endif
#endif
#ifdef ORV_UNDER_ASAN
// The sanitizer runtime's count of the bytes handed out and not yet freed (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
constexpr qint64 peakBound = 150 * mebibyte;

// One field of /proc/self/status, in bytes.
qint64 statusBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// How much more memory the process held at its peak than when the probe started. Normally the
// kernel's resident high-water mark, reset at the start. Under AddressSanitizer freed memory stays
// in quarantine and resident figures say little, so a sampler thread records the bytes the
// allocator hands out instead.
class PeakProbe
{
public:
    PeakProbe()
    {
#ifdef ORV_UNDER_ASAN
        m_start = qint64(__sanitizer_get_current_allocated_bytes());
        m_sampler = std::thread([this] {
            while (!m_stop.load()) {
                const qint64 now = qint64(__sanitizer_get_current_allocated_bytes());
                if (now > m_peak.load())
                    m_peak.store(now);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
#else
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        m_resettable = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        m_start = statusBytes("VmRSS");
#endif
    }
    ~PeakProbe() { stop(); }

    // False when the kernel does not let the high-water mark be reset.
    bool usable() const { return m_resettable; }

    qint64 growth()
    {
        stop();
#ifdef ORV_UNDER_ASAN
        return m_peak.load() - m_start;
#else
        return statusBytes("VmHWM") - m_start;
#endif
    }

private:
    void stop()
    {
        m_stop.store(true);
        if (m_sampler.joinable())
            m_sampler.join();
    }

    qint64 m_start = 0;
    bool m_resettable = true;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_peak{0};
    std::thread m_sampler;
};

} // namespace

class TestEndlessReply : public QObject
{
    Q_OBJECT

    QThread serviceThread;
    LocalService *service = nullptr;
    std::atomic<int> received{0};

    template <typename F>
    void onService(F &&work)
    {
        QMetaObject::invokeMethod(service, std::forward<F>(work), Qt::BlockingQueuedConnection);
    }

private Q_SLOTS:
    void initTestCase()
    {
        service = new LocalService;
        connect(service, &LocalService::requestReceived, service, [this] { ++received; }, Qt::DirectConnection);
        service->moveToThread(&serviceThread);
        serviceThread.start();
        bool listening = false;
        onService([&] { listening = service->listen(); });
        QVERIFY(listening);
    }

    void cleanupTestCase()
    {
        onService([this] { delete service; });
        serviceThread.quit();
        serviceThread.wait();
    }

    void cutsAnEndlessBodyWithFlatMemory_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("rawBytes");

        QTest::newRow("ordinary request") << QByteArray("GET") << QStringLiteral("v1/tasks") << false;
        QTest::newRow("raw-bytes request") << QByteArray("POST") << QStringLiteral("v1/schedule/import") << true;
    }

    void cutsAnEndlessBodyWithFlatMemory()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, rawBytes);

        LocalService::Reply endless{200, QByteArray(mebibyte, ' ')};
        endless.endless = true;
        onService([&] { service->scriptNext(method, path, endless); });
        const int before = received.load();

        PeakProbe probe;
        if (!probe.usable())
            QSKIP("the resident high-water mark cannot be reset here");
        // The whole-exchange deadline is put out of reach, so that only the byte limit can end
        // the stream however slowly a loaded machine reads it.
        OrvAPI::Timeouts patient;
        patient.deadline = patient.uploadDeadline = std::chrono::minutes(10);
        const OrvAPI api(service->baseUrl(), patient);
        QCoro::Task<OrvOK> sending = api.send<OrvOK>(
            path, QString::fromLatin1(method), QStringLiteral("t"), std::nullopt,
            rawBytes ? std::optional<QByteArray>("{\"goals\":[]}") : std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(received.load() > before, orvtest::patienceMs);
        // The main thread is busy for a while, as it is behind a long layout pass, while the
        // stream goes on at full speed: only a bounded read buffer keeps Qt from hoarding it.
        QThread::msleep(3000);
        std::optional<TransportError> failure;
        try {
            orvtest::await(std::move(sending));
        } catch (const TransportError &error) {
            failure = error;
        }
        QVERIFY(failure);
        QCOMPARE(failure->code, int(QNetworkReply::UnknownContentError));
        QCOMPARE(QString::fromUtf8(failure->what()), QStringLiteral("the reply body is too large"));
        const qint64 growth = probe.growth();
        qInfo("peak grew by %lld MiB", growth / mebibyte);
        QVERIFY2(growth < peakBound, qPrintable(QStringLiteral("peak grew by %1 MiB").arg(growth / mebibyte)));
    }
};

QTEST_GUILESS_MAIN(TestEndlessReply)
#include "tst_endless_reply.moc"
