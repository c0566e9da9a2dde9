#pragma once

// Assistive tools of two kinds. Client: an assistive tool inside the test process, on any platform (offscreen too): while it lives,
// accessibility is on and every announcement the app makes is read at once, as a screen reader's
// bridge reads it (the announced element, its parents up to the application with its place among
// their children, its own children, their names, states and places on screen); walk() reads the
// whole tree from the application down, as a tree walker does between announcements. A fault of
// what the app hands out (an element read after its widget went, a child that is gone) shows
// under the sanitizers.

#include <QStringList>

#include <memory>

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

// A screen reader outside the app's thread, over the session's accessibility bus (AT-SPI): it
// asks the session bus for the accessibility bus (org.a11y.Bus), finds this process among the
// registry's applications and reads the app through Qt's bridge as Orca does, on threads of its
// own, so that its questions arrive while the app's UI thread goes on. Needs the xcb platform and
// a session with the accessibility bus (scripts/with-atspi).
class BusReader
{
public:
    BusReader();
    ~BusReader();
    BusReader(const BusReader &) = delete;
    BusReader &operator=(const BusReader &) = delete;

    // Whether the app is among the registry's applications (waits for it).
    bool findApp();
    // Starts `count` walkers, each reading the whole tree from the application down over and over
    // (every element's children, role, name, description, state, place among its parent's
    // children, relations, attributes and extents, and its children by index, past the end too,
    // as a reader asks that remembers a count from before) until the reader goes.
    void startWalking(int count);
    // Elements read so far, by all walkers (each walker goes on where it was, walk after walk).
    int elementsRead() const;
    // Lets the app answer (runs the event loop, which answers each question as it comes) until
    // the walkers have read `more` elements from now; false when they did not within the
    // patience, or a question went unanswered. A count of elements, not of whole walks: under a
    // sanitizer on a loaded machine a walk of the whole tree outlasts the patience.
    bool readOn(int more);
    // Questions the app did not answer (no reply, the app gone from the bus).
    QStringList failures() const;
    // What the reader announced: every element whose "showing" state turned on and whose role is
    // alert or notification, as "<role>: <name>".
    QStringList announcements() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace orvtest::accessible
