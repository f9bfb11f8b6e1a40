/*
 * Keeps the list of controllers in step with the nodes on the bus. Each scan starts from the
 * controllers of the last one, hands them on to the nodes they still match, creates what is
 * lacking and deletes what is left over. Callers get plain pointers into this list, so a pointer
 * from an earlier scan may be dead after the next.
 */
#include "controllers/midi/hss1394enumerator.h"

#include <QtDebug>

#include "controllers/midi/hss1394.h"
#include "controllers/midi/hss1394controller.h"

Hss1394Enumerator::Hss1394Enumerator()
        : MidiEnumerator() {
}

Hss1394Enumerator::~Hss1394Enumerator() {
    qDebug() << "Deleting HSS1394 devices...";
    // The controllers go before the node layer is shut down, since an open one releases its
    // channel through Node::instance() in its destructor.
    while (!m_devices.isEmpty()) {
        delete m_devices.takeFirst();
    }
    hss1394::Node::shutdown();
}

QList<Controller*> Hss1394Enumerator::queryDevices() {
    qDebug() << "Scanning HSS1394 devices:";
    hss1394::Node* pNode = hss1394::Node::instance();
    QList<Hss1394Controller*> previous = m_devices;
    QList<Hss1394Controller*> current;
    qDebug() << "   Nodes detected:" << pNode->nodeCount();
    for (unsigned int i = 0; i < kNodeIndexes; ++i) {
        hss1394::NodeInfo info;
        bool installed = false;
        if (!pNode->nodeInfo(&info, i, &installed)) {
            // Indexes without node information are skipped, so positions in the result need not
            // equal node indexes.
            continue;
        }
        qDebug() << " "
                 << QStringLiteral("Node %1 (%2): Name = <%3>, GUID = %4 %5, FW[%6]")
                            .arg(QString::number(i),
                                    installed ? QStringLiteral("installed")
                                              : QStringLiteral("not installed"),
                                    info.name,
                                    QString::number(info.guidWords[1], 16),
                                    QString::number(info.guidWords[0], 16),
                                    QString::number(info.firmware, 16));
        // A node still at its index keeps its controller (which may be
        // open), so no two controllers ever open one node.
        const int index = static_cast<int>(i);
        Hss1394Controller* pController = nullptr;
        for (int j = 0; j < previous.size(); ++j) {
            if (previous.at(j)->isNode(info, index)) {
                // Taken out of the list, so that a controller is matched at most once and only
                // unmatched ones remain for deletion.
                pController = previous.takeAt(j);
                break;
            }
        }
        current.append(pController ? pController : new Hss1394Controller(info, index));
    }
    // The nodes that went away or moved to another index.
    while (!previous.isEmpty()) {
        delete previous.takeFirst();
    }
    m_devices = current;
    return QList<Controller*>(m_devices.begin(), m_devices.end());
}
