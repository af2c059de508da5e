#include <gtest/gtest.h>

#include "StaleSocketFile.h"
#include "workspace/InstanceChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>

#include <unistd.h>

using namespace kestrin;

namespace {

class InstanceChannelTest : public ::testing::Test {
  protected:
    // A name of this test's own, so a running Kestrin and other tests are left alone.
    QString name = QStringLiteral("kestrin-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(serial++);
    static inline int serial = 0;

    void TearDown() override { QLocalServer::removeServer(name); }

    // Writes raw bytes as a client and waits until the listener is done with the connection.
    void sendRaw(const QByteArray& bytes, bool finish = false) {
        QLocalSocket socket;
        socket.connectToServer(name);
        ASSERT_TRUE(socket.waitForConnected(2000));
        QSignalSpy closed(&socket, &QLocalSocket::disconnected);
        socket.write(bytes);
        if (finish) {
            socket.flush();
            socket.disconnectFromServer();
        }
        if (socket.state() != QLocalSocket::UnconnectedState) {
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
    const QStringList paths{"/plans/a b.pdf", "/plans/x/../Grundriß ä.PDF", "relative.pdf", "/plans/a b.pdf"};
    ASSERT_EQ(second.start(paths), InstanceChannel::Role::handedOver);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(),
              (QStringList{"/plans/a b.pdf", "/plans/Grundriß ä.PDF", QDir::currentPath() + "/relative.pdf",
                           "/plans/a b.pdf"}));
}

TEST_F(InstanceChannelTest, LaunchWithoutFilesAsksToRaise) {
    InstanceChannel first(name);
    ASSERT_EQ(first.start({}), InstanceChannel::Role::listening);
    QSignalSpy received(&first, &InstanceChannel::requestReceived);
    ASSERT_TRUE(InstanceChannel(name).send({}));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList());
}

TEST_F(InstanceChannelTest, StaleSocketIsReplaced) {
    ASSERT_TRUE(makeStaleSocketFile(QDir::tempPath() + "/" + name));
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

    const QByteArray overlong = "[\"/" + QByteArray(InstanceChannel::maxMessageSize, 'a') + "\"]\n";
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
    EXPECT_EQ(received.count(), 0);

    // The listener still serves well-formed messages, and only the first line of one.
    sendRaw("[\"/kept.pdf\"]\n[\"/second.pdf\"]\n");
    ASSERT_TRUE(received.count() == 1 || received.wait(5000));
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"/kept.pdf"});
}
