/*
 * Turns each edit made in the settings panel into one record change on the model and returns the
 * model's answer. Each coroutine takes its arguments by value and the model as a QPointer, because
 * it can resume after its caller is gone, and it ends with false when the model no longer exists.
 * Writes to the preferences and the deletion of a category read what they depend on, the
 * preferences' version or the current default, only after their wait for an idle model.
 */
#include "settings/native_schedule_panel_actions.h"

#include "model/orv_model.h"

using namespace Qt::StringLiterals;

namespace NativeSchedulePanelActions {

namespace {

using Kind = OrvModel::RecordKind;

// Falls back to 0 when the model holds no preferences, the same number a new category sends.
qint64 preferencesVersion(const OrvModel &model)
{
    return model.preferences() ? model.preferences()->version : 0;
}

} // namespace

QCoro::Task<bool> saveCalendar(QPointer<OrvModel> model, std::optional<NativeCalendar> original, QString name,
                               QString color)
{
    if (!model)
        co_return false;
    QJsonObject fields{{u"name"_s, name}, {u"color"_s, color}, {u"version"_s, original ? original->version : 0}};
    if (original)
        fields.insert(u"id"_s, original->id);
    const bool changed = co_await model->changeRecord(Kind::calendar, fields, false);
    co_return changed;
}

QCoro::Task<bool> saveAnniversary(QPointer<OrvModel> model, std::optional<NativeAnniversary> original,
                                  QJsonObject fields)
{
    if (!model)
        co_return false;
    // Only the id is added here; everything else is sent as the editor supplied it.
    if (original)
        fields.insert(u"id"_s, original->id);
    const bool changed = co_await model->changeRecord(Kind::anniversary, fields, false);
    co_return changed;
}

QCoro::Task<bool> saveDisplayColor(QPointer<OrvModel> model, QString key, QString hex)
{
    if (!model)
        co_return false;
    const bool idle = co_await model->waitUntilIdle();
    // The model can be destroyed during the wait, so the pointer is tested again before it is
    // dereferenced.
    if (!idle || !model)
        co_return false;
    const QJsonObject fields{{u"version"_s, preferencesVersion(*model)}, {key, hex}};
    const bool changed = co_await model->changeRecord(Kind::preferences, fields, false);
    co_return changed;
}

QCoro::Task<bool> setDefaultCalendar(QPointer<OrvModel> model, NativeCalendar calendar)
{
    if (!model)
        co_return false;
    const bool idle = co_await model->waitUntilIdle();
    if (!idle || !model)
        co_return false;
    const QJsonObject fields{{u"version"_s, preferencesVersion(*model)}, {u"defaultCalendarID"_s, calendar.id}};
    const bool changed = co_await model->changeRecord(Kind::preferences, fields, false);
    co_return changed;
}

QCoro::Task<bool> deleteCalendar(QPointer<OrvModel> model, NativeCalendar calendar)
{
    if (!model)
        co_return false;
    const bool idle = co_await model->waitUntilIdle();
    if (!idle || !model)
        co_return false;
    // The default may have changed since the user asked.
    const std::optional<NativeCalendar> current = model->defaultCalendar();
    if (current && current->id == calendar.id)
        co_return false;
    // Both values come from the caller's copy, so a category edited during the wait is still sent
    // with the version the user saw.
    const QJsonObject fields{{u"id"_s, calendar.id}, {u"version"_s, calendar.version}};
    const bool changed = co_await model->changeRecord(Kind::calendar, fields, true);
    co_return changed;
}

QCoro::Task<bool> deleteAnniversary(QPointer<OrvModel> model, NativeAnniversary anniversary)
{
    if (!model)
        co_return false;
    const QJsonObject fields{{u"id"_s, anniversary.id}, {u"version"_s, anniversary.version}};
    const bool changed = co_await model->changeRecord(Kind::anniversary, fields, true);
    co_return changed;
}

} // namespace NativeSchedulePanelActions
