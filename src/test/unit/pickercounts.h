/*
 * Sets up the controls that tell the control picker how many decks, samplers, effect units and so
 * on there are. PickerCounts holds the numbers, and PickerCountControls turns them into
 * ControlObjects that it owns, so it must be created before the picker is built and outlive that.
 */
#pragma once

#include <QList>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "effects/effectrack.h"

// The count controls that the control picker reads while it is built.
struct PickerCounts {
    int decks = 4;
    int samplers = 4;
    int previewDecks = 1;
    int microphones = 2;
    int auxiliaries = 2;
    int effectUnits = 4;
    int effectSlots = 3;
    int parameters = 8;

    // One deck and nothing else: a small picker that misses no count.
    static PickerCounts oneDeck() {
        PickerCounts counts;
        counts.decks = 1;
        counts.samplers = 0;
        counts.previewDecks = 0;
        counts.microphones = 0;
        counts.auxiliaries = 0;
        counts.effectUnits = 0;
        // effectSlots and parameters keep their defaults, but with no effect units nothing reads
        // them.
        return counts;
    }
};

// Creates the count controls for the picker; they go with this object.
class PickerCountControls {
  public:
    explicit PickerCountControls(const PickerCounts& counts = PickerCounts()) {
        const QString master = QStringLiteral("[Master]");
        // A count of 0 still gets its control. The defaults make 22 in all: 6 fixed ones, 4 for
        // the units and 4 * 3 for their slots; oneDeck() makes just the 6.
        add(master, "num_decks", counts.decks);
        add(master, "num_samplers", counts.samplers);
        add(master, "num_preview_decks", counts.previewDecks);
        add(master, "num_microphones", counts.microphones);
        add(master, "num_auxiliaries", counts.auxiliaries);
        add(StandardEffectRack::rackGroupName(0), "num_effectunits", counts.effectUnits);
        for (int unit = 0; unit < counts.effectUnits; ++unit) {
            add(StandardEffectRack::effectUnitGroupName(0, unit),
                    "num_effectslots",
                    counts.effectSlots);
            for (int slot = 0; slot < counts.effectSlots; ++slot) {
                add(StandardEffectRack::effectSlotGroupName(0, unit, slot),
                        "num_parameterslots",
                        counts.parameters);
            }
        }
    }

  private:
    void add(const QString& group, const char* item, double value) {
        m_controls.push_back(std::make_unique<ControlObject>(
                ConfigKey(group, QString::fromLatin1(item))));
        m_controls.back()->set(value);
    }

    // Held by pointer, so the controls keep their addresses when the vector grows.
    std::vector<std::unique_ptr<ControlObject>> m_controls;
};
