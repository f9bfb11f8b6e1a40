#pragma once

class QString;

namespace tarvo {

enum class SettingsFolderLock {
    Held,
    // Another program holds it.
    InUse,
    // The lock file cannot be made, or its file system has no locks.
    Unavailable,
};

// Locks the settings folder for the rest of this process: another
// program that asks for the same folder gets InUse. The lock is on the
// file "tarvo.lock" in the folder and is never let go explicitly: the
// kernel drops it when the process ends, however it ends, so a crash
// leaves no stale lock. Main thread, once. The reason of a failure goes to
// *pError.
SettingsFolderLock lockSettingsFolder(const QString& folder, QString* pError);

} // namespace tarvo
