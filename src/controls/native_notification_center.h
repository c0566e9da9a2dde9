#pragma once

#include <QObject>

class QWidget;

// The app-wide notifications that views observe without knowing who posts
// them. One instance; signals are emitted on the main thread and delivered
// synchronously to direct connections.
class NativeNotificationCenter : public QObject
{
    Q_OBJECT

public:
    static NativeNotificationCenter *defaultCenter();

    // Has what `source` shows (its accessible name) spoken. Qt 6.4 has no announcement API, and
    // its AT-SPI bridge passes no Alert event on: the source reads as an alert, which raises the
    // Alert event (read by other platforms' bridges) and says it shows (what a screen reader on
    // Linux speaks an alert on).
    void announce(QWidget *source);

signals:
    // "ORVDidEscapeInput": Escape is about to end the editing of a text field
    // (NativeTextFocusFilter emits it right before moving the focus away).
    void didEscapeInput();

private:
    NativeNotificationCenter();
};
