#include "model/orv_model.h"

using namespace Qt::StringLiterals;

QCoro::Task<bool> OrvModel::changeRecord(RecordKind kind, QJsonObject fields, bool remove, std::stop_token stop)
{
    const QString path = u"v1/schedule/"_s + rawValue(kind);
    const QString method = remove ? u"DELETE"_s : u"POST"_s;
    Exchange<bool> exchange = [this, path, method, fields](bool &accepted) -> QCoro::Task<> {
        // The service answers every record change with the whole new state; no reload follows.
        const OrvTaskList snapshot = co_await request<OrvTaskList>(path, method, m_token, fields);
        apply(snapshot);
        setMessage(std::nullopt);
        accepted = true;
    };
    co_return co_await reported(Wait::none, std::move(exchange), stop);
}
