#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "control/controlobject.h"

// The player and effect counts the control picker reads: one deck, nothing
// else, so that the picker is small and logs no missing count.
class PickerCounts {
  public:
    PickerCounts() {
        const QString master = QStringLiteral("[Master]");
        for (const char* item : {"num_decks", "num_samplers", "num_preview_decks",
                     "num_microphones", "num_auxiliaries"}) {
            m_counts.emplace_back(
                    std::make_unique<ControlObject>(ConfigKey(master, QString::fromLatin1(item))));
        }
        m_counts.front()->set(1.0);
        m_counts.emplace_back(std::make_unique<ControlObject>(
                ConfigKey(QStringLiteral("[EffectRack1]"), QStringLiteral("num_effectunits"))));
    }

  private:
    std::vector<std::unique_ptr<ControlObject>> m_counts;
};
