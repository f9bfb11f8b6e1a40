/*
 * Copies track files into one folder on a thread of its own. run() first fixes a map from
 * destination name to source file, then copies entry by entry and checks the stop flag after each.
 * When a destination exists, the thread hands the GUI a pointer to a promise on its own stack and
 * waits for the answer; m_questionMutex guards the pointer that tells whether that promise may
 * still be used. Errors and a Cancel answer store a message and set the same stop flag as stop(),
 * so every early end leaves run() by one path.
 */
#include "library/export/trackexportworker.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <chrono>

#include "track/track.h"
#include "util/logger.h"
#include "util/savefile.h"

namespace {

const tarvo::Logger kLogger("TrackExportWorker");

// How often a worker waiting for an answer looks at the stop flag.
constexpr auto kStopPollInterval = std::chrono::milliseconds(20);

// Numbers up to 9999 are tried, which fit the four digits of numberedFileName().
constexpr int kMaxDuplicateNames = 10000;

// 1 << 20 is 1048576 bytes, the most that is read into memory at a time, however large the track.
constexpr qint64 kCopyChunkBytes = 1 << 20;

} // namespace

TrackExportWorker::TrackExportWorker(const QString& destDir, const QList<TrackPointer>& tracks)
        : m_overwriteMode(OverwriteMode::ASK),
          m_destDir(destDir),
          m_tracks(tracks) {
    // The signal crosses threads, and Qt can queue an argument only if its type is registered;
    // otherwise the question would not reach the dialog.
    qRegisterMetaType<std::promise<TrackExportWorker::OverwriteAnswer>*>(
            "std::promise<TrackExportWorker::OverwriteAnswer>*");
}

TrackExportWorker::~TrackExportWorker() = default;

QString TrackExportWorker::numberedFileName(const QFileInfo& fileInfo, int counter) {
    const QString number = QStringLiteral("%1").arg(counter, 4, 10, QLatin1Char('0'));
    // The number goes before the first dot, since baseName() ends there: a.b.mp3 with counter 3
    // becomes a-0003.b.mp3.
    const QString suffix = fileInfo.completeSuffix();
    if (suffix.isEmpty()) {
        return QStringLiteral("%1-%2").arg(fileInfo.baseName(), number);
    }
    // One arg() call with several strings replaces the markers in a single pass, so a %1 inside a
    // file name is left alone.
    return QStringLiteral("%1-%2.%3").arg(fileInfo.baseName(), number, suffix);
}

// Builds the whole list before any copying, so that clashes between the tracks are settled by
// numbering and the total is known. Being a QMap, it is exported in order of destination name, not
// in the order of the tracks.
QMap<QString, QFileInfo> TrackExportWorker::createCopylist(const QList<TrackPointer>& tracks) {
    QMap<QString, QFileInfo> copylist;
    for (const TrackPointer& pTrack : tracks) {
        if (!pTrack) {
            continue;
        }
        // A missing file is left out and does not count towards the total; the export goes on
        // without it.
        if (pTrack->getCanonicalLocation().isEmpty()) {
            kLogger.warning() << "File not found or inaccessible while exporting"
                              << pTrack->getLocation();
            continue;
        }
        const QFileInfo fileInfo = pTrack->getFileInfo();
        QString destName = fileInfo.fileName();
        int counter = 0;
        while (true) {
            const auto listed = copylist.constFind(destName);
            if (listed == copylist.constEnd()) {
                copylist.insert(destName, fileInfo);
                break;
            }
            // The same file under this name is already listed, so it is copied once. The check
            // also runs on numbered names, which finds a file that was renamed earlier.
            if (listed->canonicalFilePath() == fileInfo.canonicalFilePath()) {
                break;
            }
            ++counter;
            if (counter >= kMaxDuplicateNames) {
                kLogger.warning() << "Failed to generate a unique file name from"
                                  << fileInfo.fileName() << "while exporting"
                                  << pTrack->getLocation();
                break;
            }
            // Built from the original name each time, so numbers do not pile up: three different
            // files called x.mp3 become x.mp3, x-0001.mp3 and x-0002.mp3.
            destName = numberedFileName(fileInfo, counter);
        }
    }
    return copylist;
}

void TrackExportWorker::run() {
    const QMap<QString, QFileInfo> copylist = createCopylist(m_tracks);
    const int count = copylist.size();
    int i = 0;
    for (auto it = copylist.constBegin(); it != copylist.constEnd(); ++it) {
        const QString sourceName = it.value().fileName();
        emit progress(sourceName, i, count);
        copyFile(it.value(), it.key());
        // Checked before the second progress signal: a stopped export ends with canceled() and
        // never reports the full count. A skipped file sets no flag and counts as done.
        if (m_bStop.load()) {
            emit canceled();
            break;
        }
        ++i;
        emit progress(sourceName, i, count);
    }
}

void TrackExportWorker::stop() {
    // Sets the flag and returns without waiting. A copy under way runs to its end; an open
    // question notices within about one poll interval.
    m_bStop.store(true);
}

void TrackExportWorker::copyFile(const QFileInfo& source, const QString& destFilename) {
    // The canonical path follows symbolic links, so the content of the target is copied, while the
    // new name comes from the track's own file name.
    const QString sourcePath = source.canonicalFilePath();
    const QString destPath = QDir(m_destDir).filePath(destFilename);
    if (QFileInfo::exists(destPath)) {
        // The mode starts as ASK and changes when the user answers for all files, after which no
        // more questions are asked.
        switch (m_overwriteMode) {
        case OverwriteMode::ASK:
            switch (makeOverwriteRequest(destPath)) {
            case OverwriteAnswer::CANCEL:
                // makeOverwriteRequest has set the message and the flag.
                return;
            case OverwriteAnswer::SKIP:
            case OverwriteAnswer::SKIP_ALL:
                kLogger.debug() << "skipping" << sourcePath;
                return;
            case OverwriteAnswer::OVERWRITE:
            case OverwriteAnswer::OVERWRITE_ALL:
                break;
            }
            break;
        case OverwriteMode::SKIP_ALL:
            kLogger.debug() << "skipping" << sourcePath;
            return;
        case OverwriteMode::OVERWRITE_ALL:
            break;
        }
        kLogger.debug() << "Replacing existing file" << destPath;
    }

    kLogger.debug() << "Copying" << sourcePath << "to" << destPath;
    // Into a temporary file beside the destination that replaces it only
    // when complete: a failed copy leaves an existing file as it was.
    QFile sourceFile(sourcePath);
    QString readError;
    QString saveError;
    bool copied = false;
    if (!sourceFile.open(QIODevice::ReadOnly)) {
        readError = sourceFile.errorString();
    } else {
        copied = tarvo::saveFileWhole(
                destPath,
                [&sourceFile, &readError](QIODevice* pDevice) {
                    while (!sourceFile.atEnd()) {
                        const QByteArray chunk = sourceFile.read(kCopyChunkBytes);
                        // Nothing read before the end of the file means a read error; going on
                        // would loop forever.
                        if (chunk.isEmpty()) {
                            readError = sourceFile.errorString();
                            return false;
                        }
                        if (pDevice->write(chunk) != chunk.size()) {
                            // A short write leaves readError empty, so the message below takes its
                            // reason from saveError.
                            return false;
                        }
                    }
                    return true;
                },
                &saveError);
    }
    const QString error = readError.isEmpty() ? saveError : readError;
    if (!copied) {
        m_errorMessage = tr("Error exporting track %1 to %2: %3. Stopping.")
                                 .arg(sourcePath, destPath, error);
        kLogger.warning() << m_errorMessage;
        // One failed file ends the whole export; run() sees the flag and emits canceled(), and the
        // dialog then shows the message.
        m_bStop.store(true);
    }
}

// Asks the GUI thread about one existing file and blocks until it is answered or the export is
// stopped. On CANCEL the stop flag is set, so the caller needs only to return.
TrackExportWorker::OverwriteAnswer TrackExportWorker::makeOverwriteRequest(
        const QString& filename) {
    std::promise<OverwriteAnswer> promise;
    std::future<OverwriteAnswer> answer = promise.get_future();
    if (!answer.valid()) {
        kLogger.warning() << "TrackExportWorker::makeOverwriteRequest invalid answer from future";
        m_errorMessage = tr("Export process was canceled");
        m_bStop.store(true);
        return OverwriteAnswer::CANCEL;
    }
    {
        QMutexLocker locker(&m_questionMutex);
        // Published before the signal is emitted, or the dialog could look first, find no open
        // question and drop it.
        m_pOpenQuestion = &promise;
    }
    emit askOverwriteMode(filename, &promise);
    // Not a plain wait: a stop must end the question even when the GUI
    // thread never answers it (a dialog waiting for this thread).
    while (answer.wait_for(kStopPollInterval) != std::future_status::ready &&
            !m_bStop.load()) {
    }
    bool answered = false;
    {
        // After this nobody sets the promise, which goes with this frame.
        QMutexLocker locker(&m_questionMutex);
        m_pOpenQuestion = nullptr;
        // Looked at again under the lock, as an answer may have arrived between the end of the
        // loop and here.
        answered = answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // Stopped from outside: no error of its own.
    if (m_bStop.load() || !answered) {
        // A stop outweighs an answer that arrived at the same time. No message is set, so the
        // dialog closes without a warning.
        m_bStop.store(true);
        return OverwriteAnswer::CANCEL;
    }
    const OverwriteAnswer result = answer.get();
    switch (result) {
    case OverwriteAnswer::CANCEL:
        // Unlike a stop from outside, cancelling in the question box leaves a message, which the
        // dialog shows.
        m_errorMessage = tr("Export process was canceled");
        m_bStop.store(true);
        break;
    case OverwriteAnswer::SKIP_ALL:
        m_overwriteMode = OverwriteMode::SKIP_ALL;
        break;
    case OverwriteAnswer::OVERWRITE_ALL:
        m_overwriteMode = OverwriteMode::OVERWRITE_ALL;
        break;
    case OverwriteAnswer::SKIP:
    case OverwriteAnswer::OVERWRITE:
        break;
    }
    return result;
}

bool TrackExportWorker::answerOverwriteQuestion(
        std::promise<OverwriteAnswer>* pPromise, OverwriteAnswer answer) {
    // The lock is held through set_value(): the worker must take it before it leaves the frame
    // that holds the promise.
    QMutexLocker locker(&m_questionMutex);
    // The pointer is compared before it is used, so one left from a closed question is not
    // followed.
    if (!pPromise || pPromise != m_pOpenQuestion) {
        return false;
    }
    pPromise->set_value(answer);
    // Answered once: a second call finds no open question.
    m_pOpenQuestion = nullptr;
    return true;
}

bool TrackExportWorker::isOverwriteQuestionOpen(std::promise<OverwriteAnswer>* pPromise) {
    QMutexLocker locker(&m_questionMutex);
    // The result can be outdated as soon as the lock is released. It spares the user a pointless
    // question; answerOverwriteQuestion() checks again.
    return pPromise && pPromise == m_pOpenQuestion;
}
