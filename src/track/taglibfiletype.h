#pragma once

#include <QString>

class QDebug;

namespace tarvo {
namespace taglib {

// The file types that the tag code tells apart. The numbers are stable.
enum class FileType {
    Unknown = 0,
    AIFF = 1,
    FLAC = 2,
    MP3 = 3,
    MP4 = 4,
    OGG = 5,
    OPUS = 6,
    WAV = 7,
    WV = 8,
};

// From the text after the last "." of the file name, lower-cased and
// trimmed: "mp3", "m4a", "flac", "ogg", "opus", "wav", "wv" and every
// suffix that begins with "aif".
FileType getFileTypeFromFileName(const QString& fileName);

} // namespace taglib

using TagLibFileType = taglib::FileType;

inline TagLibFileType getTagLibFileType(const QString& fileName) {
    return taglib::getFileTypeFromFileName(fileName);
}

} // namespace tarvo

QDebug operator<<(QDebug dbg, tarvo::taglib::FileType fileType);
