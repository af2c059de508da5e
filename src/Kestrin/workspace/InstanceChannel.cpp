#include "workspace/InstanceChannel.h"

#include "workspace/DocumentLocation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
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

// The display this process shows on, made fit for a file name; one socket per display.
QString displayName() {
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("DISPLAY");
    }
    if (display.isEmpty()) {
        return QStringLiteral("nodisplay");
    }
    // A Wayland display may be a path; socket paths are short.
    constexpr qsizetype longest = 40;
    if (display.size() > longest) {
        return QString::fromLatin1(QCryptographicHash::hash(display.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    }
    for (QChar& c : display) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                           c == QLatin1Char('-') || c == QLatin1Char(':');
        if (!plain) {
            c = QLatin1Char('_');
        }
    }
    return display;
}

// A folder only this user may enter: $XDG_RUNTIME_DIR, else <temp>/kestrin-<uid>, made 0700.
// Absent when the latter is someone else's or open to others (anyone could have put a socket
// there that would receive the paths).
std::optional<QString> privateFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        return QDir::cleanPath(runtime);
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/kestrin-") + QString::number(::getuid());
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    struct stat status {};
    if (::lstat(encoded.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() ||
        (status.st_mode & 077) != 0) {
        return std::nullopt;
    }
    return folder;
}

} // namespace

QString InstanceChannel::defaultName() {
    const std::optional<QString> folder = privateFolder();
    return folder ? *folder + QStringLiteral("/kestrin-") + displayName() : QString();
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
    if (m_name.isEmpty()) {
        return Role::alone;
    }
    QLockFile lock(m_name + QStringLiteral(".lock"));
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
