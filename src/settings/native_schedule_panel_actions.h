#pragma once

// The writes of the settings panel, each one change of a schedule record through the model.
// They hold nothing of the panel: a write the user started runs to its end after the panel has
// closed, and only needs the model to still be there.
//
// Saves of the category and anniversary editors and the deletion of an anniversary go to the
// model at once (refused without a message while another operation runs); a display colour,
// "设为默认" and the deletion of a category first wait until the model is idle.

#include "model/orv_records.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <optional>

class OrvModel;

namespace NativeSchedulePanelActions {

// The default texts of the two display colours.
inline const QString defaultRepeatColor = QStringLiteral("#000000");
inline const QString defaultAnniversaryColor = QStringLiteral("#a63630");

// A new category (`original` none) sends "version" 0 and no id; an edited one its id and version.
QCoro::Task<bool> saveCalendar(QPointer<OrvModel> model, std::optional<NativeCalendar> original, QString name,
                               QString color);
// The editor's fields, plus the id of an edited anniversary.
QCoro::Task<bool> saveAnniversary(QPointer<OrvModel> model, std::optional<NativeAnniversary> original,
                                  QJsonObject fields);
// One colour of the preferences ("repeatColor" or "anniversaryColor") with the preferences'
// version read after the wait.
QCoro::Task<bool> saveDisplayColor(QPointer<OrvModel> model, QString key, QString hex);
QCoro::Task<bool> setDefaultCalendar(QPointer<OrvModel> model, NativeCalendar calendar);
// Never deletes the category that is the default when the deletion runs.
QCoro::Task<bool> deleteCalendar(QPointer<OrvModel> model, NativeCalendar calendar);
QCoro::Task<bool> deleteAnniversary(QPointer<OrvModel> model, NativeAnniversary anniversary);

} // namespace NativeSchedulePanelActions
