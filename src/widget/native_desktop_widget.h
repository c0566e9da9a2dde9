#pragma once

// The content of the desktop widget's window: a dark, translucent column whose right corners are
// rounded, kept clear of the desktop's top and bottom bars by the controller's insets, showing
// the board of the signed-in account. Another account gets a fresh board (fresh drafts, status
// and loop); without a profile it shows nothing. When the service refused the session, the
// board's unsaved drafts go to the controller, and the next board of that account takes them back.

#include "widget/desktop_widget_board.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class DesktopWidgetBoardView;
class NativeDesktopWidgetController;
class OrvModel;

class NativeDesktopWidget final : public QWidget
{
    Q_OBJECT
public:
    NativeDesktopWidget(OrvModel *model, NativeDesktopWidgetController *controller,
                        std::function<void()> activateEditor, DesktopWidgetBoard::Options boardOptions,
                        QWidget *parent = nullptr);

    // The board of the signed-in account; none without a profile.
    DesktopWidgetBoardView *boardView() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyInsets();
    void followProfile();

    QPointer<OrvModel> m_model;
    QPointer<NativeDesktopWidgetController> m_controller;
    std::function<void()> m_activateEditor;
    DesktopWidgetBoard::Options m_boardOptions;
    QPointer<DesktopWidgetBoardView> m_view;
    QString m_account;
};
