/*
 * Tests the HSS1394 MIDI code against a fake bus with a single channel. The bus is installed
 * globally through Node, so the fixture puts it in before each test and takes it out afterwards.
 * Controllers open their channel on it and the enumerator asks it for nodes; the channel keeps
 * what was sent, while the bus counts queries and releases. The listener tests need no channel and
 * feed raw buffers straight to Process.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <vector>

#include "controllers/midi/hss1394.h"
#include "controllers/midi/hss1394controller.h"
#include "controllers/midi/hss1394enumerator.h"
#include "test/miditesthelpers.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

namespace {

class FakeChannel : public hss1394::Channel {
  public:
    bool installListener(hss1394::ChannelListener* pListener) override {
        // Kept even when the listener is refused.
        listener = pListener;
        return acceptListener;
    }
    unsigned int sendBytes(const uint8_t* pBuffer, unsigned int length, bool) override {
        sent.push_back(QByteArray(reinterpret_cast<const char*>(pBuffer), static_cast<int>(length)));
        return length;
    }
    unsigned int sendUserControl(
            uint16_t control, const uint8_t* pBuffer, unsigned int length) override {
        userControls.push_back({control,
                QByteArray(reinterpret_cast<const char*>(pBuffer), static_cast<int>(length))});
        return 1;
    }

    struct UserControl {
        uint16_t control;
        QByteArray bytes;
    };

    bool acceptListener = true;
    hss1394::ChannelListener* listener = nullptr;
    std::vector<QByteArray> sent;
    std::vector<UserControl> userControls;
};

// A bus with the named nodes at indexes 0, 1, ...; a node's GUID follows
// its name.
class FakeBus : public hss1394::Bus {
  public:
    unsigned int nodeCount() override {
        return static_cast<unsigned int>(names.size());
    }
    // Fails past the last name and leaves pInfo untouched; the query is counted either way.
    bool nodeInfo(hss1394::NodeInfo* pInfo, unsigned int index, bool* pInstalled) override {
        ++infoQueries;
        if (index >= names.size()) {
            return false;
        }
        pInfo->name = names[index];
        // Hashing the name gives a node the same GUID at whatever index it sits. The rescan test
        // needs this when B moves from index 1 to 0.
        pInfo->guidWords[0] = qHash(names[index]);
        pInfo->guidWords[1] = 0xABCD;
        pInfo->firmware = 0x10;
        *pInstalled = true;
        return true;
    }
    // Hands out the same member for each index, so there is nothing to delete, and the records of
    // several controllers in one test add up.
    hss1394::Channel* openChannel(unsigned int) override {
        return openFails ? nullptr : &channel;
    }
    bool releaseChannel(hss1394::Channel* pChannel) override {
        EXPECT_EQ(&channel, pChannel);
        ++releases;
        return true;
    }

    std::vector<QString> names;
    FakeChannel channel;
    bool openFails = false;
    int infoQueries = 0;
    int releases = 0;
};

class Hss1394ControllerTest : public TarvoTest {
  protected:
    Hss1394ControllerTest() {
        hss1394::Node::shutdown();
        hss1394::Node::setBus(&m_bus);
    }
    ~Hss1394ControllerTest() override {
        // The bus is a member and dies after this body, so Node must let go of it here.
        hss1394::Node::shutdown();
        hss1394::Node::setBus(nullptr);
    }

    static hss1394::NodeInfo node(const QString& name) {
        hss1394::NodeInfo info;
        info.name = name;
        return info;
    }

    FakeBus m_bus;
};

TEST_F(Hss1394ControllerTest, ListenerTurnsBuffersIntoMessagesAndPackets) {
    // Two three-byte messages in one buffer give two signals, while 90 40 lacks its third byte and
    // just logs an underflow. F0, and C0 with its two bytes, lead to a packet instead. In 90 40 7F
    // F0 01 F7 the first three bytes go out as a short message, and the packet still holds all
    // six.
    const struct {
        QByteArray buffer;
        int shortMessages;
        bool packet;
        bool underflow;
    } cases[] = {
            {bytesOf({0x90, 0x40, 0x7F, 0xB0, 0x07, 0x64}), 2, false, false},
            {bytesOf({0x90, 0x40}), 0, false, true},
            {bytesOf({0xF0, 0x00, 0x01, 0xF7}), 0, true, false},
            {bytesOf({0x90, 0x40, 0x7F, 0xF0, 0x01, 0xF7}), 1, true, false},
            {bytesOf({0xC0, 0x05}), 0, true, false},
            {bytesOf({0xE2, 0x00, 0x40}), 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer.toHex().toStdString());
        DeviceChannelListener listener(nullptr, "Node");
        // incomingData has two overloads, so each spy must name the one it counts.
        QSignalSpy shortSpy(&listener,
                qOverload<unsigned char, unsigned char, unsigned char, tarvo::Duration>(
                        &DeviceChannelListener::incomingData));
        QSignalSpy packetSpy(
                &listener, qOverload<QByteArray, tarvo::Duration>(&DeviceChannelListener::incomingData));
        MessageCapture capture;
        listener.Process(reinterpret_cast<const uint8_t*>(c.buffer.constData()),
                static_cast<unsigned int>(c.buffer.size()));
        EXPECT_EQ(c.shortMessages, shortSpy.count());
        // Must stop the test on a mismatch, as at(0) below needs a recorded signal.
        ASSERT_EQ(c.packet ? 1 : 0, packetSpy.count());
        if (c.packet) {
            // The whole buffer, the messages before included.
            EXPECT_EQ(c.buffer, packetSpy.at(0).at(0).toByteArray());
        }
        EXPECT_EQ(c.underflow, capture.contains("Buffer underflow"));
    }
}

TEST_F(Hss1394ControllerTest, ShortMessagesOfOneBufferShareTheTimestamp) {
    DeviceChannelListener listener(nullptr, "Node");
    QSignalSpy spy(&listener,
            qOverload<unsigned char, unsigned char, unsigned char, tarvo::Duration>(
                    &DeviceChannelListener::incomingData));
    const QByteArray buffer = bytesOf({0x90, 0x40, 0x7F, 0xB0, 0x07, 0x64});
    listener.Process(reinterpret_cast<const uint8_t*>(buffer.constData()), 6);
    ASSERT_EQ(2, spy.count());
    EXPECT_EQ(0xB0, spy.at(1).at(0).value<unsigned char>());
    EXPECT_EQ(0x64, spy.at(1).at(2).value<unsigned char>());
    // Argument 3 is the timestamp.
    EXPECT_EQ(spy.at(0).at(3).value<tarvo::Duration>(), spy.at(1).at(3).value<tarvo::Duration>());
}

TEST_F(Hss1394ControllerTest, OpeningSetsThePlatterTimerOfOneModelOnly) {
    // The model is found anywhere in the name and in either case; a different last letter, as in
    // SCS.1m, gets no control.
    const struct {
        const char* name;
        bool platterTimer;
    } cases[] = {{"SCS.1d", true}, {"Stanton scs.1D deck", true}, {"SCS.1m", false}};
    for (const auto& c : cases) {
        // All rows use the same channel, so the controls of the row before have to go.
        m_bus.channel.userControls.clear();
        Hss1394Controller controller(node(c.name), 0);
        ASSERT_EQ(0, controller.open());
        EXPECT_TRUE(controller.isOpen());
        ASSERT_EQ(c.platterTimer ? 1u : 0u, m_bus.channel.userControls.size()) << c.name;
        if (c.platterTimer) {
            EXPECT_EQ(3, m_bus.channel.userControls.front().control);
            EXPECT_EQ(bytesOf({0x3C, 0x00, 0x00}), m_bus.channel.userControls.front().bytes);
        }
        EXPECT_EQ(0, controller.close());
    }
}

TEST_F(Hss1394ControllerTest, RefusedListenerReleasesTheChannelAndStaysClosed) {
    m_bus.channel.acceptListener = false;
    // This model would get the platter timer, so the empty control list below shows that open
    // stopped before sending it.
    Hss1394Controller controller(node("SCS.1d"), 0);
    EXPECT_EQ(-1, controller.open());
    EXPECT_FALSE(controller.isOpen());
    // Checked before close is called, so the release came from open itself.
    EXPECT_EQ(1, m_bus.releases);
    EXPECT_TRUE(m_bus.channel.userControls.empty());
    // Nothing reaches the released channel.
    controller.close();
    EXPECT_TRUE(m_bus.channel.sent.empty());
}

TEST_F(Hss1394ControllerTest, OpenCloseAndSend) {
    Hss1394Controller controller(node("Deck"), 2);
    // A failed open does not spoil the controller: the next one succeeds. Opening it again while
    // it is open gives -1.
    m_bus.openFails = true;
    EXPECT_EQ(-1, controller.open());
    m_bus.openFails = false;
    ASSERT_EQ(0, controller.open());
    EXPECT_EQ(-1, controller.open());
    EXPECT_NE(nullptr, controller.getEngine());
    // Called by name through the meta-object. The direct connection runs it before invokeMethod
    // returns, so the bytes can be checked at once.
    QMetaObject::invokeMethod(&controller,
            "sendShortMsg",
            Qt::DirectConnection,
            Q_ARG(unsigned char, 0xB1),
            Q_ARG(unsigned char, 0x07),
            Q_ARG(unsigned char, 0x64));
    ASSERT_EQ(1u, m_bus.channel.sent.size());
    EXPECT_EQ(bytesOf({0xB1, 0x07, 0x64}), m_bus.channel.sent.front());
    EXPECT_EQ(0, controller.close());
    EXPECT_EQ(-1, controller.close());
    // The failed open, the refused second open and the second close release nothing, which leaves
    // one release for the one real session.
    EXPECT_EQ(1, m_bus.releases);

    // The bus would hand out a channel here too, so it is the name None that makes open fail.
    Hss1394Controller none(node("None"), 0);
    EXPECT_EQ(-1, none.open());
}

TEST_F(Hss1394ControllerTest, EnumeratorQueriesEveryIndex) {
    m_bus.names = {"A", "B"};
    Hss1394Enumerator enumerator;
    const QList<Controller*> controllers = enumerator.queryDevices();
    // Just two indexes have a node, yet the search goes on past the failed answers.
    EXPECT_EQ(40, m_bus.infoQueries);
    ASSERT_EQ(2, controllers.size());
    EXPECT_EQ(QString("A"), controllers[0]->getName());
    EXPECT_EQ(QString("B"), controllers[1]->getName());
    EXPECT_NE(controllers[0]->getDeviceIdentity(), controllers[1]->getDeviceIdentity());
}

TEST_F(Hss1394ControllerTest, RescanListsEachNodeOnceAndKeepsItsController) {
    m_bus.names = {"A", "B", "C"};
    {
        Hss1394Enumerator enumerator;
        const QList<Controller*> before = enumerator.queryDevices();
        ASSERT_EQ(3, before.size());
        ASSERT_EQ(0, before[1]->open());

        // Same nodes: the same controllers, the open one still open.
        EXPECT_EQ(before, enumerator.queryDevices());
        EXPECT_TRUE(before[1]->isOpen());
        EXPECT_EQ(0, m_bus.releases);

        // D comes at a new index: the others stay.
        m_bus.names = {"A", "B", "C", "D"};
        const QList<Controller*> grown = enumerator.queryDevices();
        ASSERT_EQ(4, grown.size());
        EXPECT_EQ(before, grown.mid(0, 3));

        // A leaves, so B, C and D move down one index. Every
        // controller is replaced, the open one closed first; identities
        // follow the nodes.
        const QString identityOfB = before[1]->getDeviceIdentity();
        // The identity had to be read first, because the rescan deletes the controller; the
        // QPointers turn null when that happens.
        QPointer<Controller> pA(before[0]);
        QPointer<Controller> pB(before[1]);
        m_bus.names = {"B", "C", "D"};
        const QList<Controller*> after = enumerator.queryDevices();
        EXPECT_TRUE(pA.isNull());
        EXPECT_TRUE(pB.isNull());
        // Of the old controllers only B was open, hence one release.
        EXPECT_EQ(1, m_bus.releases);
        ASSERT_EQ(3, after.size());
        EXPECT_EQ(QString("B"), after[0]->getName());
        EXPECT_EQ(identityOfB, after[0]->getDeviceIdentity());
        EXPECT_FALSE(after[0]->isOpen());
        EXPECT_EQ(QString("D"), after[2]->getName());

        ASSERT_EQ(0, after[2]->open());
    }
    // The open one was closed (its channel released) with the enumerator.
    EXPECT_EQ(2, m_bus.releases);
}

TEST_F(Hss1394ControllerTest, WithoutTheKitThereAreNoNodes) {
    // The fixture's destructor makes the same two calls again, so they have to bear being
    // repeated.
    hss1394::Node::shutdown();
    hss1394::Node::setBus(nullptr);
    Hss1394Enumerator enumerator;
    EXPECT_TRUE(enumerator.queryDevices().isEmpty());
    Hss1394Controller controller(node("Deck"), 0);
    EXPECT_EQ(-1, controller.open());
}

} // anonymous namespace
