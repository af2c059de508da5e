/*
 * Checks the local socket through which a later launch passes its files to the Kestrin already
 * running. A first channel starts and listens, then a second channel or a raw client connects
 * under the same name, and requestReceived delivers the paths. Both ends live in the test process,
 * so the tests wait on a QSignalSpy, which runs the event loop and lets the listener read. A
 * message is one line: a JSON array of absolute, normalized paths, ended by a line feed. An empty
 * array is a valid request without files.
 */
#include <gtest/gtest.h>

#include "StaleSocketFile.h"
#include "workspace/InstanceChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestrin;

namespace {

// Sets environment variables for one test and puts back what was there.
class ScopedEnvironment {
  public:
    ~ScopedEnvironment() {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            // Null stands for a variable that was not set, which is restored by removing it.
            if (it.value().isNull()) {
                qunsetenv(it.key().constData());
            } else {
                qputenv(it.key().constData(), it.value());
            }
        }
    }
    void set(const char* name, const QByteArray& value) {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        remember(name);
        qunsetenv(name);
    }

  private:
    void remember(const char* name) {
        // Only the value from before the first change is kept. A test that sets DISPLAY to ":7"
        // and then to "localhost:10.0" would otherwise restore ":7".
        if (!m_saved.contains(name)) {
            m_saved.insert(name, qgetenv(name));
        }
    }
    QMap<QByteArray, QByteArray> m_saved;
};

class InstanceChannelTest : public ::testing::Test {
  protected:
    // A socket of this test's own, so a running Kestrin and other tests are left alone.
    QTemporaryDir dir;
    // Built from dir, which therefore has to be declared before it.
    QString name = dir.filePath(QStringLiteral("kestrin-test"));
    ScopedEnvironment environment;

    // Writes raw bytes as a client and waits until the listener is done with the connection.
    void sendRaw(const QByteArray& bytes, bool finish = false) {
        QLocalSocket socket;
        socket.connectToServer(name);
        ASSERT_TRUE(socket.waitForConnected(2000));
        // The spy is in place before anything is written, so a quick close by the listener is not
        // missed.
        QSignalSpy closed(&socket, &QLocalSocket::disconnected);
        socket.write(bytes);
        // Closes from the client's side, for a message that the listener would go on waiting to
        // see completed.
        if (finish) {
            socket.flush();
            socket.disconnectFromServer();
        }
        // The disconnect may already be complete here, and then no further signal would come to
        // wait for.
        if (socket.state() != QLocalSocket::UnconnectedState) {
            // Without finish it is the listener that has to close the connection. Only the first
            // 40 bytes go into the failure text, as some messages are very long.
            EXPECT_TRUE(closed.wait(5000)) << bytes.left(40).constData();
        }
    }
};

} // namespace

TEST_F(InstanceChannelTest, SecondLaunchHandsOverItsStandardizedPaths) {
    InstanceChannel first(name);
    ASSERT_EQ(first.start({}), InstanceChannel::Role::listening);
    QSignalSpy received(&first, &InstanceChannel::requestReceived);

    InstanceChannel second(name);
    // The ".." step is resolved, the relative path is joined to the current folder, and the
    // repeated path stays, in its original order.
    const QStringList paths{"/plans/a b.pdf", "/plans/x/../Grundriß ä.PDF", "relative.pdf", "/plans/a b.pdf"};
    ASSERT_EQ(second.start(paths), InstanceChannel::Role::handedOver);
    // wait reports only a signal emitted while it waits, so start has to return before the
    // listener has announced the request.
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(),
              (QStringList{"/plans/a b.pdf", "/plans/Grundriß ä.PDF", QDir::currentPath() + "/relative.pdf",
                           "/plans/a b.pdf"}));
}

TEST_F(InstanceChannelTest, LaunchWithoutFilesAsksToRaise) {
    InstanceChannel first(name);
    ASSERT_EQ(first.start({}), InstanceChannel::Role::listening);
    QSignalSpy received(&first, &InstanceChannel::requestReceived);
    // The sending channel is gone at the end of this statement, and its message must still arrive.
    ASSERT_TRUE(InstanceChannel(name).send({}));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList());
}

TEST_F(InstanceChannelTest, StaleSocketIsReplaced) {
    ASSERT_TRUE(makeStaleSocketFile(name));
    // A socket file already lies at the path, yet this channel must end up listening there, which
    // the handover below confirms.
    InstanceChannel first(name);
    ASSERT_EQ(first.start({"/a.pdf"}), InstanceChannel::Role::listening);
    QSignalSpy received(&first, &InstanceChannel::requestReceived);
    ASSERT_EQ(InstanceChannel(name).start({"/b.pdf"}), InstanceChannel::Role::handedOver);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"/b.pdf"});
}

TEST_F(InstanceChannelTest, NobodyListeningMeansNothingSent) {
    EXPECT_FALSE(InstanceChannel(name).send({"/a.pdf"}));
}

TEST_F(InstanceChannelTest, MalformedMessagesAreDropped) {
    InstanceChannel first(name);
    ASSERT_EQ(first.start({}), InstanceChannel::Role::listening);
    QSignalSpy received(&first, &InstanceChannel::requestReceived);

    // Well formed but too long: three bytes before and three after the letters make it
    // maxMessageSize + 6 bytes.
    const QByteArray overlong = "[\"/" + QByteArray(InstanceChannel::maxMessageSize, 'a') + "\"]\n";
    // Covers text that is not JSON, invalid UTF-8, values that are no array of strings, and paths
    // that are relative, empty, not normalized or contain a null character. The explicit length 4
    // keeps the bytes after the embedded zero.
    const QByteArray dropped[] = {
        "garbage\n",
        QByteArray("\xff\xfe\x00\n", 4),
        "[\"/a\xff.pdf\"]\n",
        "[1, 2]\n",
        "{\"paths\": [\"/a.pdf\"]}\n",
        "\"/a.pdf\"\n",
        "[\"relative.pdf\"]\n",
        "[\"/plans/../a.pdf\"]\n",
        "[\"/plans/\"]\n",
        "[\"\"]\n",
        "[\"/a\\u0000b.pdf\"]\n",
        "[\"/a.pdf\", 3]\n",
        "\n",
        overlong,
    };
    for (const QByteArray& bytes : dropped) {
        sendRaw(bytes);
    }
    // Without its line feed the message never ends: the client gives up and closes.
    sendRaw("[\"/unfinished.pdf\"]", true);
    // Past the limit the listener stops reading and closes at once.
    sendRaw(QByteArray(InstanceChannel::maxMessageSize + 10, '['));
    // sendRaw returns after its connection has ended, so the listener has dealt with the messages
    // above by now.
    EXPECT_EQ(received.count(), 0);

    // The listener still serves well-formed messages, and only the first line of one.
    sendRaw("[\"/kept.pdf\"]\n[\"/second.pdf\"]\n");
    // sendRaw runs the event loop, so the signal may have come already; waiting then would time
    // out for lack of another one.
    ASSERT_TRUE(received.count() == 1 || received.wait(5000));
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"/kept.pdf"});
}

// One Kestrin per user and display, listening in the user's runtime folder: another display gets
// a Kestrin of its own, the same display hands over.
TEST_F(InstanceChannelTest, EachDisplayHasAChannelOfItsOwnInTheRuntimeFolder) {
    environment.set("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    // WAYLAND_DISPLAY takes precedence over DISPLAY, as the "wayland-1" case below shows, so it
    // has to go for DISPLAY to count.
    environment.unset("WAYLAND_DISPLAY");
    environment.set("DISPLAY", ":7");
    const QString seven = InstanceChannel::defaultName();
    EXPECT_EQ(seven, dir.filePath("kestrin-:7"));
    InstanceChannel first(seven);
    ASSERT_EQ(first.start({}), InstanceChannel::Role::listening);
    QSignalSpy received(&first, &InstanceChannel::requestReceived);

    struct Case {
        const char* wayland;
        const char* x11;
        const char* expected;
    };
    // A null pointer unsets the variable. Slashes and spaces in a display name become underscores,
    // while colons and dots stay.
    const Case others[] = {
        {nullptr, "localhost:10.0", "kestrin-localhost:10.0"},
        {"wayland-1", ":7", "kestrin-wayland-1"},
        {"/run/user/1000/wayland 2", nullptr, "kestrin-_run_user_1000_wayland_2"},
    };
    // Holds the channels open to the end of the test, so that all displays listen side by side
    // when the last launch picks one.
    std::vector<std::unique_ptr<InstanceChannel>> listening;
    for (const Case& c : others) {
        SCOPED_TRACE(c.expected);
        c.wayland ? environment.set("WAYLAND_DISPLAY", c.wayland) : environment.unset("WAYLAND_DISPLAY");
        c.x11 ? environment.set("DISPLAY", c.x11) : environment.unset("DISPLAY");
        EXPECT_EQ(InstanceChannel::defaultName(), dir.filePath(c.expected));
        listening.push_back(std::make_unique<InstanceChannel>());
        EXPECT_EQ(listening.back()->start({"/other.pdf"}), InstanceChannel::Role::listening);
    }

    environment.unset("WAYLAND_DISPLAY");
    environment.set("DISPLAY", ":7");
    // A channel made without a name follows the environment, which again gives the name that first
    // listens on.
    ASSERT_EQ(InstanceChannel().start({"/plans/a.pdf"}), InstanceChannel::Role::handedOver);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"/plans/a.pdf"});
}

// Without a runtime folder the socket lives in a folder of the user's own in the temporary
// folder, never open to others.
TEST_F(InstanceChannelTest, WithoutARuntimeFolderAPrivateFolderServes) {
    environment.unset("XDG_RUNTIME_DIR");
    environment.set("TMPDIR", QFile::encodeName(dir.path()));
    environment.unset("WAYLAND_DISPLAY");
    environment.set("DISPLAY", ":3");
    const QString privateFolder = dir.filePath(QStringLiteral("kestrin-%1").arg(::getuid()));

    const QString socket = InstanceChannel::defaultName();
    EXPECT_EQ(socket, privateFolder + "/kestrin-:3");
    struct stat status {};
    // lstat does not follow links, so a link in the folder's place would be judged by its own
    // mode.
    ASSERT_EQ(::lstat(QFile::encodeName(privateFolder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    InstanceChannel first(socket);
    ASSERT_EQ(first.start({}), InstanceChannel::Role::listening);
    QSignalSpy received(&first, &InstanceChannel::requestReceived);
    ASSERT_EQ(InstanceChannel().start({"/b.pdf"}), InstanceChannel::Role::handedOver);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"/b.pdf"});

    // A folder others may enter could hold anyone's socket: the channel stays alone.
    ASSERT_EQ(::chmod(QFile::encodeName(privateFolder).constData(), 0777), 0);
    EXPECT_EQ(InstanceChannel::defaultName(), QString());
    // With an empty name there is nothing to listen on or to hand over to.
    EXPECT_EQ(InstanceChannel().start({"/c.pdf"}), InstanceChannel::Role::alone);
    // The first channel is still listening and has received nothing new.
    EXPECT_EQ(received.count(), 1);
}
