#pragma once

// An assistive tool inside the test process, on any platform (offscreen too): while it lives,
// accessibility is on and every announcement the app makes is read at once, as a screen reader's
// bridge reads it (the announced element, its parents up to the application with its place among
// their children, its own children, their names, states and places on screen); walk() reads the
// whole tree from the application down, as a tree walker does between announcements. A fault of
// what the app hands out (an element read after its widget went, a child that is gone) shows
// under the sanitizers.

#include <QStringList>

class QAccessibleInterface;

namespace orvtest::accessible {

class Client
{
public:
    Client();
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    // Reads every element under the application; returns how many it read.
    int walk();
    // Announcements read so far.
    int announcements() const;
    // The alerts among them, each as "object name: accessible name" of the element that raised it.
    QStringList alerts() const;

    // Reads one element as a bridge does when it is announced; `depth` levels of its children.
    static void read(QAccessibleInterface *element, int depth);
};

} // namespace orvtest::accessible
