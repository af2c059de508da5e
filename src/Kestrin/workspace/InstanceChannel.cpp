#include "workspace/InstanceChannel.h"

#include "workspace/DocumentLocation.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <optional>
#include <unistd.h>

namespace kestrin {

namespace {

// The paths of a message line (without its line feed), or absent when it is not a valid message.
std::optional<QStringList> decode(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    QStringList paths;
    for (const QJsonValue& value : document.array()) {
        const QString path = value.toString();
        if (!value.isString() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path) ||
            QDir::cleanPath(path) != path) {
            return std::nullopt;
        }
        paths.append(path);
    }
    return paths;
}

} // namespace

QString InstanceChannel::defaultName() {
    return QStringLiteral("kestrin-") + QString::number(getuid());
}

InstanceChannel::InstanceChannel(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
}

InstanceChannel::Role InstanceChannel::start(const QStringList& paths) {
    // Listening with an access option binds elsewhere and renames over the name, so it never
    // fails on a socket in use: a listener is looked for first. The lock makes the look and the
    // listen one step, so of two first launches one listens and the other reaches it. A lock
    // that cannot be had (another user's file) only loses that guarantee.
    QLockFile lock(QDir::tempPath() + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    lock.tryLock(5000);
    if (send(paths)) {
        return Role::handedOver;
    }
    // Nobody answers: what is left of the name is a stale socket.
    QLocalServer::removeServer(m_name);
    return listen() ? Role::listening : Role::alone;
}

bool InstanceChannel::listen() {
    return m_server->listen(m_name);
}

bool InstanceChannel::send(const QStringList& paths) const {
    QJsonArray array;
    for (const QString& path : paths) {
        array.append(DocumentLocation::standardized(path));
    }
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(2000)) {
        return false;
    }
    socket.write(QJsonDocument(array).toJson(QJsonDocument::Compact) + '\n');
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(2000)) {
            return false;
        }
    }
    socket.disconnectFromServer();
    return true;
}

void InstanceChannel::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Bytes may have arrived with the connection.
        read(socket);
    }
}

void InstanceChannel::read(QLocalSocket* socket) {
    if (socket->property("kestrinDone").toBool()) {
        socket->readAll();
        return;
    }
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxMessageSize) {
            socket->setProperty("kestrinDone", true);
            socket->abort();
        }
        return;
    }
    // One message per connection: the rest is not read.
    socket->setProperty("kestrinDone", true);
    const QByteArray line = socket->readLine().chopped(1);
    socket->disconnectFromServer();
    if (line.size() > maxMessageSize) {
        return;
    }
    if (const std::optional<QStringList> paths = decode(line)) {
        emit requestReceived(*paths);
    }
}

} // namespace kestrin
