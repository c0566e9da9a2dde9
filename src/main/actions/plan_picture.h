#pragma once

// "截图": builds the plan picture of the selected day from what the day plan holds and saves it.
// One per main screen (of()), living with the screen's PlanPictureState; savingCapture guards it
// against a second run while one is under way (across the month fetch, the open save dialog, the
// rendering and the write).
//
// The picture lists the month and week plans that hold the selected day, the day's rows and the
// next day's rows (anniversary rows included, items being deleted left out), every list without
// the items hidden from the picture, and the day's summary: the unsaved draft when there is one,
// else the stored summary. When the next day falls into the next month, that month is fetched
// first so that its repeating items are in the picture.

#include "main/actions/native_capture_plan.h"
#include "main/actions/native_capture_saver.h"
#include "main/state/main_screen_context.h"
#include "model/guarded_task.h"

#include <QDate>
#include <QObject>

class PlanPicture final : public QObject
{
    Q_OBJECT
public:
    // Saves through `save`; by default NativeCaptureSaver::save with its save dialog on the
    // screen's window.
    using Save = std::function<QCoro::Task<std::optional<QString>>(NativeCapturePlan plan)>;

    // Made as a child of the screen's PlanPictureState; of() then finds it. `dialogParent` is the
    // widget whose window the save dialog attaches to.
    PlanPicture(const MainScreenContext &context, QWidget *dialogParent, Save save = {});

    // The screen's plan picture, made on first use.
    static PlanPicture *of(const MainScreenContext &context, QWidget *dialogParent = nullptr);

    // The picture of the selected day as the data stands.
    NativeCapturePlan capturePlan() const;
    NativeCapturePlan capturePlan(QDate day) const;
    // "2026年3月9日".
    static QString dateTitle(QDate day);

    // Builds the picture and saves it; the outcome becomes the model's message. Returns at once
    // while a picture is being saved.
    orv::GuardedTask<> saveCapture();

private:
    QList<NativeCaptureRow> rows(const QList<OrvTask> &tasks) const;
    QList<OrvTask> dailyRows(QDate day) const;
    QString summary(QDate day) const;

    const MainScreenContext m_context;
    Save m_save;
};
