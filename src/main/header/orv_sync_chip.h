#pragma once

// The sync status chip (OrvRoot::syncCapsule) that the home header shows centred over itself: a
// spinner and "同步中…" while a sync runs, then "同步成功" or "同步失败，请重试" with their symbols.
// It is present while the sync phase is set and the chip is not retracting; it fades in over
// 0.24 s and out over 0.22 s (at once with reduce motion).

#include "main/state/main_screen_context.h"
#include "main/state/main_screen_types.h"

#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;

class OrvSyncChip final : public QWidget
{
    Q_OBJECT
public:
    explicit OrvSyncChip(const MainScreenContext &context, QWidget *parent = nullptr);

    // The chip is present (it may still be fading in or out).
    bool isPresent() const { return m_present; }
    // The text it shows ("icon" and "text" child labels hold the parts).
    QString text() const;
    // The phase it last showed.
    std::optional<HomeSyncPhase> phase() const { return m_phase; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void showPhase(HomeSyncPhase phase);
    void fade(bool in);

    const MainScreenContext m_context;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QWidget *m_spinner = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    bool m_present = false;
    std::optional<HomeSyncPhase> m_phase;
};
