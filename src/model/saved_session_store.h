#pragma once

// Where the session token is kept between launches: one item, read, stored in place or deleted.
// Beside it, an end of that session the user asked for whose outcome is not known yet (a sign-out
// or an account deletion whose reply was lost), so that it still ends as asked after a restart; it
// goes with the token. Failures are silent: a read that fails finds nothing, a store or delete
// that fails is dropped.

#include "model/orv_records.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <utility>

class SavedSessionStore
{
public:
    // What the user asked of a session: to sign out, or to delete the account; and the account
    // as its profile named it then (none before the profile arrived).
    struct AskedEnd
    {
        bool accountDeletion = false;
        std::optional<OrvAccountIdentity> account;
        bool operator==(const AskedEnd &) const = default;
    };

    virtual ~SavedSessionStore() = default;

    // The saved token, or none when there is no item, it cannot be reached or it is not UTF-8.
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    // Updates the one item in place, or creates it.
    virtual void store(const QString &token) = 0;
    // Deletes the token and the end asked for it.
    virtual void remove() = 0;

    // The end asked under `token`, when the one kept was asked under it.
    virtual QCoro::Task<std::optional<AskedEnd>> readAskedEnd(QString token) = 0;
    // Keeps `end` as asked under `token`, in place of any kept before.
    virtual void storeAskedEnd(const QString &token, const AskedEnd &end) = 0;
    virtual void removeAskedEnd() = 0;
};

// The token in the desktop's Secret Service keyring (service
// "com.velnor.orv.publicpreview.mac.session", key "active"). Jobs run on one keyring thread of
// the process, in the order they were asked, so a delete never overtakes an earlier store; a read
// resumes on the thread that asked. There is no plain-text fallback.
//
// The end asked is a second item of the service (key "active.asked-end"), so that the token's
// item keeps its format: JSON {"token": SHA-256 of the token in hex, "end": "signOut" or
// "accountDeletion", "account" and "maskedPhone" when known}. No second copy of the token is kept.
class KeychainSessionStore final : public SavedSessionStore
{
public:
    static const QString service;
    static const QString key;
    static const QString askedEndKey;

    QCoro::Task<std::optional<QString>> read() override;
    void store(const QString &token) override;
    void remove() override;
    QCoro::Task<std::optional<AskedEnd>> readAskedEnd(QString token) override;
    void storeAskedEnd(const QString &token, const AskedEnd &end) override;
    void removeAskedEnd() override;

private:
    // The bytes of the item under `itemKey`.
    QCoro::Task<std::optional<QByteArray>> readItem(QString itemKey);

    // A keyring that refused a read (locked, access denied) is not asked again this launch,
    // so that activating the window does not prompt for an unlock over and over.
    bool m_readRefused = false;
};

// An in-memory store for tests.
class MemorySessionStore final : public SavedSessionStore
{
public:
    QCoro::Task<std::optional<QString>> read() override;
    void store(const QString &token) override;
    void remove() override;
    QCoro::Task<std::optional<AskedEnd>> readAskedEnd(QString token) override;
    void storeAskedEnd(const QString &token, const AskedEnd &end) override;
    void removeAskedEnd() override;

    std::optional<QString> token;
    int reads = 0;
    // The end asked and the token it was asked under.
    std::optional<std::pair<QString, AskedEnd>> askedEnd;
};
