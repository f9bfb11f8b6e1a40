/*
 * Reads and writes the chosen option of a group as an index in the recording section. The key says
 * where the index is stored, while groupCode picks the group whose number of names bounds it. Bad
 * input is logged and never reported to the caller as an error.
 */
#include "encoder/encodersettingsoptions.h"

#include "util/logger.h"

namespace tarvo {
namespace encodersettings {

namespace {
const Logger kLogger("EncoderSettings");
const char kRecordingGroup[] = "[Recording]";
} // namespace

int selectedOption(const UserSettings& config,
        const QList<EncoderSettings::OptionsGroup>& groups,
        const QString& key,
        const QString& groupCode) {
    // Read before the search because the path for an unknown code returns it too. A key that was
    // never set reads as 0, the first option.
    const int value = config.getValue(ConfigKey(kRecordingGroup, key), 0);
    for (const auto& group : groups) {
        if (group.groupCode == groupCode) {
            // With three names, 0 to 2 pass and 3 reads as 0; the stored value stays as it is.
            if (value < 0 || value >= group.controlNames.size()) {
                kLogger.warning().noquote()
                        << "Value saved for" << groupCode
                        << "on preferences is out of range" << value << ". Returning 0";
                return 0;
            }
            return value;
        }
    }
    kLogger.warning().noquote()
            << "Received an unknown groupCode on getSelectedOption:" << groupCode;
    // No group matched, so there is no option count to check this value against.
    return value;
}

void storeGroupOption(UserSettings* pConfig,
        const QList<EncoderSettings::OptionsGroup>& groups,
        const QString& key,
        const QString& groupCode,
        int optionIndex) {
    for (const auto& group : groups) {
        if (group.groupCode == groupCode) {
            if (optionIndex >= 0 && optionIndex < group.controlNames.size()) {
                pConfig->setValue(ConfigKey(kRecordingGroup, key), optionIndex);
            } else {
                kLogger.warning().noquote()
                        << "Received an index out of range for:" << groupCode
                        << ", index:" << optionIndex;
            }
            return;
        }
    }
    kLogger.warning().noquote()
            << "Received an unknown groupCode on setGroupOption:" << groupCode;
}

// EncoderMp3Settings stores positions in this list, so inserting or removing a rate shifts saved
// choices: index 6 means 128 only while six rates precede it.
QList<int> bitrateQualityValues() {
    return {32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
}

} // namespace encodersettings
} // namespace tarvo
