#pragma once

// Turns a plan picture into PNG bytes and saves it where the user chooses.
//
// render(): a measuring pass at scale 1 gives the height H; the final pass draws at the scale
// min(15000 / H, 2), so the image is 860 pixels wide at full scale and never more than 15,000
// pixels high. save(): asks for a file in Qt's own save dialog (its labels are ours), proposing
// "岚序手账-<date title>.png" in the Pictures folder (its "岚序手账" folder when there is one; the
// home folder for a user without Pictures), renders, writes the file atomically (an existing file is replaced only by a complete new one)
// and returns the line to show, or none when the user cancelled.

#include "main/actions/native_capture_plan.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class NativeCaptureSaver
{
public:
    NativeCaptureSaver() = delete;

    // The rendering scale at full size and the highest picture, in pixels.
    static constexpr qreal fullScale = 2;
    static constexpr int maximumPixelHeight = 15000;

    static inline const QString renderingFailedText = QStringLiteral("无法生成截图，请重试。");
    static inline const QString writeFailedText =
        QStringLiteral("无法保存截图，请检查所选位置的写入权限或另选文件夹。");
    static inline const QString savedPrefix = QStringLiteral("截图已保存：");

    // Asks for the file to write, given the proposed folder (may be empty) and file name; none
    // when the user cancelled.
    using ChoosePath = std::function<QCoro::Task<std::optional<QString>>(QString folder, QString fileName)>;

    // The image of the plan, none when it cannot be made (zero height, no bitmap).
    static std::optional<QImage> renderImage(const NativeCapturePlan &plan);
    // Its PNG bytes, none when it cannot be made.
    static std::optional<QByteArray> render(const NativeCapturePlan &plan);

    // "岚序手账-" + the date title with "/" and ":" turned into "-" + ".png".
    static QString proposedFileName(const NativeCapturePlan &plan);
    // The Pictures folder's "岚序手账" when it exists, else the Pictures folder when it exists, else
    // the home folder.
    static QString proposedFolder();

    // The save dialog: window-modal on `parent`'s window when it has no modal dialog open,
    // free-standing otherwise.
    static ChoosePath saveDialog(QWidget *parent);

    // Asks, renders, writes; the line to show, or none when cancelled.
    static QCoro::Task<std::optional<QString>> save(NativeCapturePlan plan, ChoosePath choosePath);
    // Writes the bytes atomically; false when the file could not be written.
    static bool write(const QByteArray &bytes, const QString &path);
};
