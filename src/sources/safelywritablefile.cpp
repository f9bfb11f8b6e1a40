/*
 * Clones a file on construction, lets the caller write into the clone and swaps it in on commit().
 * The two member names carry the state until then: both null means the object cannot be used, a
 * temporary name means a clone is waiting, and the original's name alone means the file itself is
 * written. Callers check isReady() before they write; the destructor discards a clone that was not
 * committed.
 */
#include "sources/safelywritablefile.h"

#include <QFile>
#include <QFileInfo>

#include "util/logger.h"

namespace tarvo {

namespace {

// The tag export's logger: this file exists for it, and its messages read
// as part of that export.
const Logger kLogger("MetadataSourceTagLib");

} // namespace

const QString SafelyWritableFile::kTempFileSuffix = QStringLiteral("_temp");
const QString SafelyWritableFile::kBackupFileSuffix = QStringLiteral("_orig");

// The names are set as the last step, so a failed clone leaves isReady() false.
SafelyWritableFile::SafelyWritableFile(QString origFileName, SafetyMode safetyMode) {
    if (safetyMode == SafetyMode::Direct) {
        m_origFileName = std::move(origFileName);
        return;
    }
    const QString tempFileName = origFileName + kTempFileSuffix;
    QFile origFile(origFileName);
    if (!origFile.copy(tempFileName)) {
        // Also when a stale copy exists: QFile::copy never overwrites, and
        // that file is not ours to remove.
        kLogger.warning() << origFile.errorString()
                          << "- Failed to clone original into temporary file before writing:"
                          << origFileName << "->" << tempFileName;
        return;
    }
    // Compares lengths only, which catches a copy that was cut short but not one with different
    // bytes.
    const qint64 origSize = QFileInfo(origFileName).size();
    const qint64 tempSize = QFileInfo(tempFileName).size();
    if (origSize != tempSize) {
        kLogger.warning() << "Failed to verify size after cloning original into temporary file before writing:"
                          << origSize << "<>" << tempSize;
        // m_tempFileName is still null, so the destructor would not remove this copy.
        QFile tempFile(tempFileName);
        if (tempFile.exists() && !tempFile.remove()) {
            kLogger.warning() << tempFile.errorString()
                              << "- Failed to remove temporary file:" << tempFileName;
        }
        return;
    }
    m_origFileName = std::move(origFileName);
    m_tempFileName = tempFileName;
}

SafelyWritableFile::~SafelyWritableFile() {
    removeTempFile();
}

void SafelyWritableFile::removeTempFile() {
    if (!m_tempFileName.isNull()) {
        QFile tempFile(m_tempFileName);
        if (tempFile.exists() && !tempFile.remove()) {
            kLogger.warning() << tempFile.errorString()
                              << "- Failed to remove temporary file:" << m_tempFileName;
        }
    }
    m_origFileName = QString();
    m_tempFileName = QString();
}

bool SafelyWritableFile::commit() {
    // A failed clone has no temporary name either and gets true here, so isReady() has to be
    // checked beforehand.
    if (m_tempFileName.isNull()) {
        return true; // written in place
    }
    QFile tempFile(m_tempFileName);
    if (!tempFile.exists()) {
        kLogger.warning() << "Temporary file not found:" << m_tempFileName;
        return false;
    }
    const QString backupFileName = m_origFileName + kBackupFileSuffix;
    QFile origFile(m_origFileName);
    // QFile::rename never overwrites, so the original has to move away before the copy can take
    // its name. A leftover backup makes this step fail, with the original still in place.
    if (origFile.exists() && !origFile.rename(backupFileName)) {
        kLogger.critical() << origFile.errorString()
                           << "- Failed to rename the original file for backup before writing:"
                           << m_origFileName << "->" << backupFileName;
        return false;
    }
    if (!tempFile.rename(m_origFileName)) {
        kLogger.critical() << tempFile.errorString()
                           << "- Failed to rename temporary file after writing:"
                           << m_tempFileName << "->" << m_origFileName;
        // With the backup back in place, m_tempFileName stays set and the destructor removes the
        // copy.
        QFile backupFile(backupFileName);
        if (backupFile.exists() && !backupFile.rename(m_origFileName)) {
            kLogger.warning() << backupFile.errorString()
                              << "- Both the original and the temporary file are still available:"
                              << backupFileName << m_tempFileName;
            // Keep the copy: together with the backup it is all there is.
            m_tempFileName = QString();
        }
        return false;
    }
    QFile backupFile(backupFileName);
    if (backupFile.exists() && !backupFile.remove()) {
        kLogger.warning() << backupFile.errorString()
                          << "- Failed to remove backup file after writing:" << backupFileName;
        // The new content already bears the original's name here; false reports the leftover
        // backup.
        return false;
    }
    m_origFileName = QString();
    m_tempFileName = QString();
    return true;
}

} // namespace tarvo
