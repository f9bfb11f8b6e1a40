/*
 * Keeps one lazily made node that forwards calls to the bus it was created with, and without one
 * answers zero, false or null.
 */
#include "controllers/midi/hss1394.h"

#include <QtDebug>

namespace hss1394 {

namespace {

Node* s_pInstance = nullptr;
Bus* s_pBus = nullptr;

} // anonymous namespace

Node* Node::instance() {
    if (!s_pInstance) {
        if (!s_pBus) {
            // Logged once per node made, not per call.
            qDebug() << "HSS1394: the FireWire MIDI kit is not available on this system;"
                     << "no HSS1394 devices";
        }
        s_pInstance = new Node(s_pBus);
    }
    return s_pInstance;
}

void Node::shutdown() {
    // A bus set while a node exists takes effect only after this, when instance() makes the next
    // node.
    delete s_pInstance;
    s_pInstance = nullptr;
}

void Node::setBus(Bus* pBus) {
    s_pBus = pBus;
}

Node::Node(Bus* pBus)
        : m_pBus(pBus) {
}

unsigned int Node::nodeCount() {
    return m_pBus ? m_pBus->nodeCount() : 0;
}

bool Node::nodeInfo(NodeInfo* pInfo, unsigned int index, bool* pInstalled) {
    return m_pBus && m_pBus->nodeInfo(pInfo, index, pInstalled);
}

Channel* Node::openChannel(unsigned int index) {
    return m_pBus ? m_pBus->openChannel(index) : nullptr;
}

bool Node::releaseChannel(Channel* pChannel) {
    // A null channel gives false without reaching the bus.
    return m_pBus && pChannel && m_pBus->releaseChannel(pChannel);
}

} // namespace hss1394
