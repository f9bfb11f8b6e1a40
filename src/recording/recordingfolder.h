#pragma once

#include <QString>

#include "preferences/usersettings.h"

namespace tarvo {
namespace recording {

// "Recordings" in the user's music folder, where recordings go unless the
// settings name another folder.
QString defaultRecordingFolder();

// The folder named by "[Recording]" "Directory", else the default one.
QString recordingFolder(const UserSettingsPointer& pConfig);

} // namespace recording
} // namespace tarvo
