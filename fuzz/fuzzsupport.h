#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets and the corpus replay.
namespace fuzz {

// Once per process: the Qt application object on the offscreen platform,
// the build's plug-in folder among its library paths, the C number locale,
// the sound-source providers, and no log output (the
// expected warnings about broken input would slow the search), unless
// TARVO_FUZZ_LOG gives a log level.
void initialize();

inline QByteArray toByteArray(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// The bytes as UTF-8 text (invalid sequences become replacement characters).
inline QString toText(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// Removes and returns the front of the bytes up to a newline (or the end);
// the newline goes with it.
QByteArray takeLine(QByteArray* pBytes);

// Writes the bytes into a new file "<dir>/input.<extension>" of a private
// temporary folder that the destructor removes with the file.
class TemporaryInputFile final {
  public:
    TemporaryInputFile(const uint8_t* data, size_t size, const QString& extension);
    ~TemporaryInputFile();

    TemporaryInputFile(const TemporaryInputFile&) = delete;
    TemporaryInputFile& operator=(const TemporaryInputFile&) = delete;

    // Empty when the file could not be written.
    const QString& filePath() const {
        return m_filePath;
    }

  private:
    QString m_dirPath;
    QString m_filePath;
};

// Opens the file through the sound-source proxy as the program does, reads
// all of it in chunks, seeks into the middle and to the start, and reads
// again.
void decodeFile(const uint8_t* data, size_t size, const QString& extension);

} // namespace fuzz
