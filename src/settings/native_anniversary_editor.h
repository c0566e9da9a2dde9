#pragma once

// The small editor of an anniversary: add a new one or change an existing one. It holds the
// name, the calendar (solar or lunar), the optional year, month and day, two reminder advances
// and whether the anniversary shows in the plan picture ("截图中显示"). It checks the values,
// builds the nine fields the service expects and hands them to the caller's save action; the
// caller adds the id of an edited anniversary. It asks to be closed when the save succeeds or
// the user cancels, and shows no message of its own.
//
// It depends on no host: the settings panel shows it in a sheet, the desktop widget in a dialog
// of its window. A host connects dismissRequested() to closing that presentation.
//
// Opening never changes a date: a stored day above the month's limit stays selected (the day
// picker lists it as an extra item until the limit changes), and a calendar text other than
// "solar" or "lunar" is sent back unchanged until the user picks one of the two.
//
// Object names: "anniversaryNameField", "solarButton", "lunarButton", "yearField", "monthPicker",
// "dayPicker", "yearHint", "firstReminderPicker", "secondReminderPicker", "visibleCheckBox", and
// those of NativeMacCompactEditor.

#include "model/guarded_task.h"
#include "model/orv_records.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NativeMacCompactEditor;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class NativeAnniversaryEditor : public QWidget
{
    Q_OBJECT
public:
    // Stores the fields; true when stored.
    using Save = std::function<QCoro::Task<bool>(QJsonObject fields)>;

    // Days before the date; -1 means no reminder.
    static const QList<qint64> &reminderOptions();
    static constexpr int minimumYear = 1900;
    static constexpr int maximumYear = 2100;
    // The year whose month lengths apply while no valid year is typed (February has 29 days).
    static constexpr int yearWithoutYear = 2000;
    static constexpr int lunarDayLimit = 30;
    static constexpr int width = 378;

    // `original`: the anniversary being edited, none when adding. `today`: the current day, for
    // the values of a new anniversary and the start date of one without it; the system's day
    // when invalid.
    NativeAnniversaryEditor(std::optional<NativeAnniversary> original, Save save, QWidget *parent = nullptr,
                            QDate today = {});

    const std::optional<NativeAnniversary> &original() const { return m_original; }
    QString title() const;

    QString name() const;
    QString calendar() const { return m_calendar; }
    QString year() const;
    qint64 month() const { return m_month; }
    qint64 day() const { return m_day; }
    qint64 first() const { return m_first; }
    qint64 second() const { return m_second; }
    bool visible() const;
    bool saving() const { return m_saving; }

    // The days the day picker offers: 30 for a lunar date, otherwise the length of the month in
    // the typed year when it is a valid one, else in the year 2000; 31 for a month that does not
    // exist.
    static int dayLimit(const QString &calendar, const QString &year, qint64 month);
    int dayLimit() const;
    // Empty, or a decimal integer ("+" or "-" allowed, nothing else) from 1900 to 2100.
    static bool validYear(const QString &year);
    bool validYear() const;
    bool canSave() const;

    // The choices of a reminder picker: the selection and every option, ascending, without
    // duplicates, each with its label.
    static QList<QPair<qint64, QString>> reminder(qint64 selection);
    static QString reminderLabel(qint64 days);

    // The fields handed to the save action: name, calendar, month, day, year (or null),
    // advances, visible, version and startDate.
    QJsonObject fields() const;

    // Saves once; asks to be closed when the action returns true.
    orv::GuardedTask<> submit();

    NativeMacCompactEditor *editor() const { return m_editor; }

Q_SIGNALS:
    void dismissRequested();

private:
    QWidget *buildContent();
    QWidget *labelledRow(const QString &label, const QList<QWidget *> &controls, QWidget *parent);
    void chooseCalendar(const QString &calendar);
    void limitMayHaveChanged();
    void fillMonthPicker();
    void fillDayPicker();
    static void fillReminderPicker(QComboBox *picker, qint64 selection);
    void refresh();

    std::optional<NativeAnniversary> m_original;
    Save m_save;
    QDate m_today;
    QString m_calendar;
    qint64 m_month = 1;
    qint64 m_day = 1;
    qint64 m_first = 0;
    qint64 m_second = -1;
    int m_shownLimit = 0;
    bool m_saving = false;

    QLineEdit *m_name = nullptr;
    QAbstractButton *m_solar = nullptr;
    QAbstractButton *m_lunar = nullptr;
    QLineEdit *m_year = nullptr;
    QComboBox *m_monthPicker = nullptr;
    QComboBox *m_dayPicker = nullptr;
    QLabel *m_yearHint = nullptr;
    QComboBox *m_firstPicker = nullptr;
    QComboBox *m_secondPicker = nullptr;
    QCheckBox *m_visible = nullptr;
    NativeMacCompactEditor *m_editor = nullptr;
};
