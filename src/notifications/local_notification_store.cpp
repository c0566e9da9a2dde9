/*
 * Keeps the pending requests as one JSON object with a format number and an array. update() takes
 * the mutex, then the lock file, reads the current content, lets the callback edit the list and
 * has write() replace the whole file. read() takes neither lock, so update() can call it while
 * holding both; it relies on the rename in write() to see a complete file.
 */
#include "notifications/local_notification_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// read() demands this number, so changing it makes files written with the old one read as empty.
constexpr int kFormat = 1;

constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

QString LocalNotificationStore::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("pending-notifications.json"));
}

LocalNotificationStore::LocalNotificationStore(QString path)
    : m_path(std::move(path))
{
}

QList<LocalNotificationRequest> LocalNotificationStore::read() const
{
    QFile file(m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("orv: cannot read the pending notifications in %s", qPrintable(m_path));
        return {};
    }
    if (file.size() > kMaximumFileSize) {
        qWarning("orv: %s is too large to be the pending notifications; ignored", qPrintable(m_path));
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaximumFileSize), &error);
    const QJsonObject root = document.object();
    // A missing or non-numeric format reads as 0 and so fails this check as well.
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || root.value(QLatin1String("format")).toInt() != kFormat) {
        qWarning("orv: %s does not hold pending notifications; ignored", qPrintable(m_path));
        return {};
    }
    QList<LocalNotificationRequest> requests;
    const QJsonArray items = root.value(QLatin1String("requests")).toArray();
    for (const QJsonValue &item : items) {
        // An entry that does not parse is skipped alone; the others still load.
        if (auto request = LocalNotificationRequest::fromJson(item.toObject()))
            requests.append(std::move(*request));
    }
    return requests;
}

// The callback must not call update() on the same store: the mutex is not recursive, so the inner
// call would wait forever.
bool LocalNotificationStore::update(
    const std::function<bool(QList<LocalNotificationRequest> &)> &change)
{
    // The mutex keeps the threads of this process apart, the lock file the processes.
    QMutexLocker locker(&m_mutex);
    const QFileInfo info(m_path);
    QDir folder = info.absoluteDir();
    // The lock file lies in the same folder, so the folder has to exist before locking.
    if (!folder.exists()) {
        if (!folder.mkpath(QStringLiteral(".")))
            return false;
        QFile::setPermissions(folder.absolutePath(), kOwnerOnlyFolder);
    }
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs)) {
        qWarning("orv: the pending notifications in %s are locked by another process",
                 qPrintable(m_path));
        return false;
    }
    QList<LocalNotificationRequest> requests = read();
    // False from the callback means there is nothing to write, which counts as success and leaves
    // the file alone.
    if (!change(requests))
        return true;
    // Both locks are still held here and are released when the function returns.
    return write(requests);
}

bool LocalNotificationStore::write(const QList<LocalNotificationRequest> &requests) const
{
    QJsonArray items;
    for (const LocalNotificationRequest &request : requests)
        items.append(request.toJson());
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("requests"), items}};
    QSaveFile file(m_path);
    // The temporary file is made owner-only before anything is written into it; the rename keeps
    // its mode.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnlyFile)) {
        qWarning("orv: cannot write the pending notifications to %s", qPrintable(m_path));
        return false;
    }
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the old file in place.
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        qWarning("orv: cannot write the pending notifications to %s", qPrintable(m_path));
        return false;
    }
    return true;
}
