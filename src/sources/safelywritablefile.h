#pragma once

#include <QString>

namespace tarvo {

// Replaces one file through a copy: the changes go into "<file>_temp";
// commit() moves the original aside as "<file>_orig", renames the copy into
// place and removes the backup. Until the final rename succeeds the
// original is either untouched or restored from its backup. A copy that is
// still there when the object dies is removed. Lives for one export.
class SafelyWritableFile final {
  public:
    static const QString kTempFileSuffix;   // "_temp"
    static const QString kBackupFileSuffix; // "_orig"

    enum class SafetyMode {
        // Write into the file itself.
        Direct,
        // Write into a temporary copy that replaces the file on commit().
        Temporary,
    };

    SafelyWritableFile(QString origFileName, SafetyMode safetyMode);
    ~SafelyWritableFile();

    SafelyWritableFile(const SafelyWritableFile&) = delete;
    SafelyWritableFile& operator=(const SafelyWritableFile&) = delete;

    // A name to write to is set.
    bool isReady() const {
        return !m_origFileName.isNull();
    }
    // The temporary copy when one is in use, otherwise the file itself.
    const QString& fileName() const {
        return m_tempFileName.isNull() ? m_origFileName : m_tempFileName;
    }

    bool commit();

  private:
    void removeTempFile();

    QString m_origFileName;
    QString m_tempFileName;
};

} // namespace tarvo
