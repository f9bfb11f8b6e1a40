#pragma once

#include <QList>
#include <QString>

#include "encoder/encodersettings.h"
#include "preferences/usersettings.h"

namespace tarvo {
namespace encodersettings {

// The recording-side settings' option-group rules: the option stored under
// "[Recording]" key for the group with the given code. Out-of-range
// values read as 0; unknown codes warn and answer what is stored.
int selectedOption(const UserSettings& config,
        const QList<EncoderSettings::OptionsGroup>& groups,
        const QString& key,
        const QString& groupCode);

// Stores the option when the code names a group and the index is one of
// its options; otherwise warns and stores nothing.
void storeGroupOption(UserSettings* pConfig,
        const QList<EncoderSettings::OptionsGroup>& groups,
        const QString& key,
        const QString& groupCode,
        int optionIndex);

// The bit rates in kbit/s that the quality slider offers.
QList<int> bitrateQualityValues();

} // namespace encodersettings
} // namespace tarvo
