#pragma once

// The small editor of a calendar category ("日程类型"): a new one, or the name and colour of an
// existing one. It checks the two values and hands them, exactly as typed, to the caller's save
// action, which adds what the service needs besides them; it asks to be closed when the save
// succeeds or the user cancels, and shows no message of its own.
//
// Object names: "calendarNameField" and those of NativeHexColorField and NativeMacCompactEditor.

#include "model/guarded_task.h"
#include "model/orv_records.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NativeHexColorField;
class NativeMacCompactEditor;
class QLineEdit;

class NativeCalendarEditor : public QWidget
{
    Q_OBJECT
public:
    // Stores the name and the colour text; true when stored.
    using Save = std::function<QCoro::Task<bool>(QString name, QString color)>;

    static constexpr int width = 362;
    static inline const QString newCategoryColor = QStringLiteral("#0071e3");

    // `original` is the category being edited, none for a new one.
    NativeCalendarEditor(std::optional<NativeCalendar> original, Save save, QWidget *parent = nullptr);

    const std::optional<NativeCalendar> &original() const { return m_original; }
    QString title() const;
    QString name() const;
    QString color() const;
    bool saving() const { return m_saving; }
    bool canSave() const;

    // Saves once; asks to be closed when the action returns true.
    orv::GuardedTask<> submit();

    NativeMacCompactEditor *editor() const { return m_editor; }

Q_SIGNALS:
    void dismissRequested();

private:
    void refresh();

    std::optional<NativeCalendar> m_original;
    Save m_save;
    bool m_saving = false;
    QLineEdit *m_name = nullptr;
    NativeHexColorField *m_field = nullptr;
    NativeMacCompactEditor *m_editor = nullptr;
};
