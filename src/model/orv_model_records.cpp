/*
 * Sends one add, edit or delete of a record to the service and applies the state that comes back.
 * The request runs inside the reporting gate, with copies of the calendars and anniversaries taken
 * first. If the reply to an add is lost, those copies and the sent fields serve to recognise the
 * new entry by its content.
 */
#include "model/orv_model.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

// The anniversary an add sent as `fields`: its name, its calendar and its date.
bool sameAnniversary(const NativeAnniversary &anniversary, const QJsonObject &fields)
{
    const QJsonValue year = fields.value(u"year"_s);
    // A sent year of 2020 matches only 2020; a missing or null year matches only an anniversary
    // that has no year.
    const bool sameYear = year.isDouble() ? anniversary.year == year.toInteger() : !anniversary.year;
    return anniversary.name == fields.value(u"name"_s).toString()
           && anniversary.calendar == fields.value(u"calendar"_s).toString()
           && anniversary.month == fields.value(u"month"_s).toInteger()
           && anniversary.day == fields.value(u"day"_s).toInteger() && sameYear;
}

} // namespace

QCoro::Task<bool> OrvModel::changeRecord(RecordKind kind, QJsonObject fields, bool remove, std::stop_token stop)
{
    const QString path = u"v1/schedule/"_s + rawValue(kind);
    const QString method = remove ? u"DELETE"_s : u"POST"_s;
    // A new category or anniversary: one whose reply is lost is looked for in the next snapshot.
    const bool adding = !remove && !fields.contains(u"id"_s)
                        && (kind == RecordKind::calendar || kind == RecordKind::anniversary);
    Exchange<bool> exchange = [this, kind, path, method, fields, adding](bool &accepted) -> QCoro::Task<> {
        // Copied before the request, so that an entry already held under the same name can be told
        // from the added one.
        const QList<NativeCalendar> calendarsBefore = m_calendars;
        const QList<NativeAnniversary> anniversariesBefore = m_anniversaries;
        // The service answers every record change with the whole new state; no reload follows.
        std::optional<OrvTaskList> snapshot;
        // C++ forbids co_await in a catch handler, so the exception is kept and handled after the
        // block.
        std::exception_ptr lost;
        try {
            snapshot = co_await request<OrvTaskList>(path, method, m_token, fields);
        } catch (...) {
            lost = std::current_exception();
        }
        if (snapshot) {
            apply(*snapshot);
        } else {
            // Edits, deletes, other kinds and adds with a known outcome fail here, leaving
            // `accepted` unset.
            if (!adding || !outcomeUnknown(lost))
                std::rethrow_exception(lost);
            std::function<bool()> holdsTheAdd = [this, kind, fields, calendarsBefore, anniversariesBefore] {
                if (kind == RecordKind::calendar) {
                    return holdsOneNew(calendarsBefore, m_calendars, [&](const NativeCalendar &calendar) {
                        return calendar.name == fields.value(u"name"_s).toString();
                    });
                }
                return holdsOneNew(anniversariesBefore, m_anniversaries, [&](const NativeAnniversary &anniversary) {
                    return sameAnniversary(anniversary, fields);
                });
            };
            co_await reconcileAdd(lost, std::move(holdsTheAdd));
        }
        setMessage(std::nullopt);
        accepted = true;
    };
    // Nothing here waits for idle; changeAnniversaryOccurrence does that itself before calling.
    co_return co_await reported(Wait::none, std::move(exchange), stop);
}
