#pragma once

// Where the session token is kept between launches: one item, read, stored in place or deleted.
// Failures are silent: a read that fails finds no token, a store or delete that fails is dropped.

#include <QString>

#include <QCoroTask>

#include <optional>

class SavedSessionStore
{
public:
    virtual ~SavedSessionStore() = default;

    // The saved token, or none when there is no item, it cannot be reached or it is not UTF-8.
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    // Updates the one item in place, or creates it.
    virtual void store(const QString &token) = 0;
    virtual void remove() = 0;
};

// The token in the desktop's Secret Service keyring (service
// "com.velnor.orv.publicpreview.mac.session", key "active"). Jobs run on one keyring thread of
// the process, in the order they were asked, so a delete never overtakes an earlier store; a read
// resumes on the thread that asked. There is no plain-text fallback.
class KeychainSessionStore final : public SavedSessionStore
{
public:
    static const QString service;
    static const QString key;

    QCoro::Task<std::optional<QString>> read() override;
    void store(const QString &token) override;
    void remove() override;

private:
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

    std::optional<QString> token;
    int reads = 0;
};
