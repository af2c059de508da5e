#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace kestrin {

// One Kestrin per user and display: the first launch listens on a local socket that only this
// user may reach; a later launch on the same display hands it its files, or asks it to come to
// the front, and exits. A launch on another display (a second session of the same user) starts
// a Kestrin of its own there.
//
// A message is one line: a JSON array of standardized absolute paths, then a line feed; an empty
// array asks only to raise the window. The listener takes one message per connection and drops
// whatever is not such a line: not JSON, not an array of strings, a path that is not absolute and
// standardized, more than 1 MiB, or a connection closed before the line feed.
//
// Main thread; sending blocks for at most a few seconds.
class InstanceChannel : public QObject {
    Q_OBJECT
  public:
    enum class Role {
        listening,  // this process is the first; requests arrive through requestReceived
        handedOver, // the running instance took the request: this process may exit
        alone,      // neither listening nor connected: run without the channel
    };

    // The socket "kestrin-<display>" ($WAYLAND_DISPLAY, else $DISPLAY) with its lock file beside
    // it, in $XDG_RUNTIME_DIR, else in <temp>/kestrin-<uid> made 0700. Empty when that folder is
    // not this user's alone: the channel then stays alone.
    static QString defaultName();
    // `name`: the socket's path (or a bare name, which Qt places in the temporary folder).
    explicit InstanceChannel(QString name = defaultName(), QObject* parent = nullptr);

    // Sends to the instance that listens; when none answers, removes what is left of a crashed
    // one (a stale socket) and listens. Of two first launches one listens and the other reaches it.
    Role start(const QStringList& paths);

    // Sends the paths, standardized, to the listening instance. False when it cannot be reached.
    bool send(const QStringList& paths) const;

    static constexpr qsizetype maxMessageSize = 1 << 20;

  signals:
    // The paths of one message, in order; empty when only the window is to be raised.
    void requestReceived(const QStringList& paths);

  private:
    bool listen();
    void accept();
    void read(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server;
};

} // namespace kestrin
