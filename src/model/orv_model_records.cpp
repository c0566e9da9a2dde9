#include "model/orv_model.h"

using namespace Qt::StringLiterals;

QCoro::Task<bool> OrvModel::changeRecord(RecordKind kind, QJsonObject fields, bool remove, std::stop_token stop)
{
    bool accepted = false;
    const QString path = u"v1/schedule/"_s + rawValue(kind);
    const QString method = remove ? u"DELETE"_s : u"POST"_s;
    Body exchange = [this, &accepted, path, method, fields]() -> QCoro::Task<> {
        if (!m_token)
            co_return;
        // The service answers every record change with the whole new state; no reload follows.
        const OrvTaskList snapshot = co_await request<OrvTaskList>(path, method, m_token, fields);
        apply(snapshot);
        setMessage(std::nullopt);
        accepted = true;
    };
    co_await perform(true, std::move(exchange), stop);
    co_return accepted;
}
