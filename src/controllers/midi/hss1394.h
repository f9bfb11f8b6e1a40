#pragma once

#include <QString>
#include <cstdint>

// The layer of the FireWire MIDI kit that the HSS1394 controllers use: a
// process-wide node object that counts, describes and opens the nodes on
// the bus, channels that send bytes and carry a listener, and the listener
// callbacks. The kit itself does not exist on this platform, so the node
// object reports no nodes unless a bus is installed (tests install one).
namespace hss1394 {

struct NodeInfo {
    QString name;
    // The GUID as two stored words.
    uint32_t guidWords[2] = {0, 0};
    uint16_t firmware = 0;
};

// Called by the bus, possibly on a thread of its own.
class ChannelListener {
  public:
    virtual ~ChannelListener() = default;
    virtual void Process(const uint8_t* pBuffer, unsigned int length) = 0;
    virtual void Disconnected() = 0;
    virtual void Reconnected() = 0;
};

// An open connection to one node.
class Channel {
  public:
    virtual ~Channel() = default;
    // True when the listener will get the channel's input.
    virtual bool installListener(ChannelListener* pListener) = 0;
    virtual unsigned int sendBytes(const uint8_t* pBuffer, unsigned int length, bool flush) = 0;
    // Zero on failure.
    virtual unsigned int sendUserControl(
            uint16_t control, const uint8_t* pBuffer, unsigned int length) = 0;
};

// The devices of one bus.
class Bus {
  public:
    virtual ~Bus() = default;
    virtual unsigned int nodeCount() = 0;
    // Fills the record; false when there is no node at the index.
    virtual bool nodeInfo(NodeInfo* pInfo, unsigned int index, bool* pInstalled) = 0;
    // Null when the node cannot be opened.
    virtual Channel* openChannel(unsigned int index) = 0;
    virtual bool releaseChannel(Channel* pChannel) = 0;
};

// The process-wide node object, created on first use on the controller
// thread and deleted by shutdown().
class Node {
  public:
    static Node* instance();
    static void shutdown();
    // The bus that node objects created afterwards use, not owned; null
    // for none (no nodes). For tests.
    static void setBus(Bus* pBus);

    unsigned int nodeCount();
    bool nodeInfo(NodeInfo* pInfo, unsigned int index, bool* pInstalled);
    Channel* openChannel(unsigned int index);
    bool releaseChannel(Channel* pChannel);

  private:
    explicit Node(Bus* pBus);

    Bus* const m_pBus; // not owned; null without a bus
};

} // namespace hss1394
