/*
 * Turns a plan into a PNG file: save() proposes a folder and name, awaits the path chooser, then
 * renders and writes, stopping at the first step that fails. Rendering waits until a path is
 * chosen, so cancelling costs none. render() encodes the bitmap from renderImage() in memory, and
 * write() puts the finished bytes on disk.
 */
#include "main/actions/native_capture_saver.h"

#include "main/actions/dialog_outcome.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

std::optional<QImage> NativeCaptureSaver::renderImage(const NativeCapturePlan &plan)
{
    const qreal height = plan.measure();
    if (!(height > 0))
        return std::nullopt;
    // One scale serves both axes, so a plan too tall for the limit also gets narrower: at a scale
    // of 0.5 its 430 units become 215 pixels.
    const qreal scale = std::min(maximumPixelHeight / height, fullScale);
    // Rounded up, but never past the limit (the scale times H may land a hair above it).
    const int pixelHeight = std::min(maximumPixelHeight, int(std::ceil(height * scale - 1e-6)));
    // Taking off 1e-6 stops a product such as 860.0000001 from rounding up to 861.
    const int pixelWidth = int(std::ceil(NativeCapturePlan::width * scale - 1e-6));
    QImage image(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // Rounding up can leave a strip at the right or bottom that the plan does not fully cover;
    // this gives it the paper colour.
    image.fill(NativeCapturePlan::paper);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    plan.paint(painter);
    painter.end();
    return image;
}

std::optional<QByteArray> NativeCaptureSaver::render(const NativeCapturePlan &plan)
{
    const std::optional<QImage> image = renderImage(plan);
    if (!image)
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

QString NativeCaptureSaver::proposedFileName(const NativeCapturePlan &plan)
{
    QString title = plan.dateTitle;
    // A slash would be read as a folder separator, and Windows does not allow a colon in file
    // names; "7/15" becomes "7-15".
    title.replace(u'/', u'-').replace(u':', u'-');
    return u"岚序手账-"_s + title + u".png"_s;
}

QString NativeCaptureSaver::proposedFolder()
{
    const QString pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).value(0);
    // The location is named even where no such folder exists; the dialog would then open in the
    // process's working directory.
    if (pictures.isEmpty() || !QFileInfo(pictures).isDir())
        return QDir::homePath();
    // The subfolder is used only if it already exists; nothing here creates it.
    const QString own = QDir(pictures).filePath(u"岚序手账"_s);
    return QFileInfo(own).isDir() ? own : pictures;
}

NativeCaptureSaver::ChoosePath NativeCaptureSaver::saveDialog(QWidget *parent)
{
    // The returned function may run after the parent is gone; the dialog then gets no parent.
    QPointer<QWidget> owner = parent;
    return [owner](QString folder, QString fileName) -> QCoro::Task<std::optional<QString>> {
        QWidget *window = owner ? owner->window() : nullptr;
        // A window already showing a dialog gets no second one on top of it.
        if (QApplication::activeModalWidget())
            window = nullptr;
        auto *dialog = new QFileDialog(window);
        dialog->setObjectName(u"captureSaveDialog"_s);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setWindowTitle(u"保存日程截图"_s);
        dialog->setLabelText(QFileDialog::Accept, u"保存"_s);
        dialog->setLabelText(QFileDialog::FileName, u"文件名："_s);
        dialog->setMimeTypeFilters({u"image/png"_s});
        dialog->setDefaultSuffix(u"png"_s);
        if (!folder.isEmpty())
            dialog->setDirectory(folder);
        dialog->selectFile(fileName);
        co_return co_await DialogOutcome::chooseFile(dialog);
    };
}

bool NativeCaptureSaver::write(const QByteArray &bytes, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The parameters are taken by value because they must last through the wait for the user. No value
// means no path was chosen; failures and success both return a text.
QCoro::Task<std::optional<QString>> NativeCaptureSaver::save(NativeCapturePlan plan, ChoosePath choosePath)
{
    const QString folder = proposedFolder();
    const QString fileName = proposedFileName(plan);
    const std::optional<QString> path = co_await choosePath(folder, fileName);
    if (!path)
        co_return std::nullopt;
    const std::optional<QByteArray> bytes = render(plan);
    if (!bytes)
        co_return renderingFailedText;
    if (!write(*bytes, *path))
        co_return writeFailedText;
    co_return savedPrefix + QFileInfo(*path).fileName();
}
