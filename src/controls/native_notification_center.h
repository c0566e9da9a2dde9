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

    // Has what `source` shows (its accessible name) spoken. Qt has no announcement API: a screen
    // reader speaks an alert that the widget raises.
    void announce(QWidget *source);

signals:
    // "ORVDidEscapeInput": Escape is about to end the editing of a text field
    // (NativeTextFocusFilter emits it right before moving the focus away).
    void didEscapeInput();

private:
    NativeNotificationCenter();
};
