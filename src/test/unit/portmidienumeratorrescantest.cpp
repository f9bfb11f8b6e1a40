/*
 * Checks which controllers survive when the list of MIDI ports changes between two scans, and how
 * ports sharing a name are told apart. Each test fills a fake port list, hands it to an enumerator
 * and compares the results of queryDevices(). The enumerator owns the controllers and may delete
 * them in a rescan, so QPointer guards, not the raw pointers, tell whether one is gone.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QPointer>
#include <vector>

#include "controllers/controller.h"
#include "controllers/midi/portmidicontroller.h"
#include "controllers/midi/portmidienumerator.h"

namespace {

struct Port {
    // Only the pointer is passed on to PmDeviceInfo, so the text must outlive the port list;
    // string literals do.
    const char* name;
    bool input;
    bool output;
};

// A port list that a test sets; PortMidi itself is never touched.
class FakePorts : public PortMidiPorts {
  public:
    PmError initialize() override {
        return pmNoError;
    }
    PmError terminate() override {
        return pmNoError;
    }
    int count() override {
        return static_cast<int>(m_infos.size());
    }
    const PmDeviceInfo* info(int index) override {
        // Points into m_infos and is valid until the next setPorts(), which clears the vector. An
        // index out of range makes at() throw.
        return &m_infos.at(static_cast<size_t>(index));
    }
    void setPorts(const std::vector<Port>& ports) {
        m_infos.clear();
        for (const Port& port : ports) {
            PmDeviceInfo info{};
            info.name = port.name;
            info.interf = "ALSA";
            info.input = port.input ? 1 : 0;
            info.output = port.output ? 1 : 0;
            m_infos.push_back(info);
        }
    }

  private:
    std::vector<PmDeviceInfo> m_infos;
};

QList<QPointer<Controller>> guarded(const QList<Controller*>& controllers) {
    QList<QPointer<Controller>> result;
    for (Controller* pController : controllers) {
        // A QPointer becomes null when its object is deleted, so it can be asked about a
        // controller that a rescan removed.
        result.append(pController);
    }
    return result;
}

TEST(PortMidiEnumeratorRescanTest, ARescanKeepsTheControllersOfPortsStillPresent) {
    FakePorts ports;
    ports.setPorts({{"Pad", true, false}, {"Pad", false, true}, {"Knobs", true, false}});
    PortMidiEnumerator enumerator(&ports);
    const QList<Controller*> first = enumerator.queryDevices();
    // Three ports make two controllers: the input and the output named "Pad" are joined into one,
    // and "Knobs" stands alone.
    ASSERT_EQ(2, first.size());
    EXPECT_TRUE(first[0]->isOutputDevice());
    const QList<QPointer<Controller>> firstGuarded = guarded(first);

    // Compares the pointers: with the same ports a rescan must return the very same objects, not
    // equal new ones.
    EXPECT_EQ(first, enumerator.queryDevices());

    // The last port goes away: the first controller stays, the other goes.
    ports.setPorts({{"Pad", true, false}, {"Pad", false, true}});
    const QList<Controller*> second = enumerator.queryDevices();
    ASSERT_EQ(1, second.size());
    EXPECT_EQ(first[0], second[0]);
    // first[1] dangles by now, so only its guard may be used.
    EXPECT_TRUE(firstGuarded[1].isNull());

    // A port at the kept one's index with another name is another device.
    ports.setPorts({{"Other", true, false}, {"Pad", false, true}});
    const QList<Controller*> third = enumerator.queryDevices();
    // The "Pad" output, left without an input of its name, adds no controller of its own.
    ASSERT_EQ(1, third.size());
    EXPECT_TRUE(firstGuarded[0].isNull());
    EXPECT_EQ(QStringLiteral("Other"), third[0]->getName());
}

TEST(PortMidiEnumeratorRescanTest, PortsOfOneNameHaveTheirOwnIdentity) {
    FakePorts ports;
    ports.setPorts({{"Twin", true, false}, {"Twin", true, false}, {"Solo", true, false}});
    PortMidiEnumerator enumerator(&ports);
    const QList<Controller*> controllers = enumerator.queryDevices();
    ASSERT_EQ(3, controllers.size());
    EXPECT_EQ(controllers[0]->getName(), controllers[1]->getName());
    EXPECT_NE(controllers[0]->getDeviceIdentity(), controllers[1]->getDeviceIdentity());
    // The first of a name keeps the identity of the name alone, so that
    // settings stored under it still apply.
    PmDeviceInfo solo{};
    solo.name = "Solo";
    solo.input = 1;
    // The expected identity is built without the interface name and port index that the enumerated
    // port has, so neither may influence it.
    EXPECT_EQ(PortMidiController::deviceIdentity(&solo, nullptr, 0),
            controllers[2]->getDeviceIdentity());
}

} // anonymous namespace
