#include "track/taglibfiletype.h"

#include <QDebug>

namespace tarvo {
namespace taglib {

FileType getFileTypeFromFileName(const QString& fileName) {
    const QString suffix = fileName.section(QLatin1Char('.'), -1).toLower().trimmed();
    if (suffix == QLatin1String("mp3")) {
        return FileType::MP3;
    }
    if (suffix == QLatin1String("m4a")) {
        return FileType::MP4;
    }
    if (suffix == QLatin1String("flac")) {
        return FileType::FLAC;
    }
    if (suffix == QLatin1String("ogg")) {
        return FileType::OGG;
    }
    if (suffix == QLatin1String("opus")) {
        return FileType::OPUS;
    }
    if (suffix == QLatin1String("wav")) {
        return FileType::WAV;
    }
    if (suffix == QLatin1String("wv")) {
        return FileType::WV;
    }
    if (suffix.startsWith(QLatin1String("aif"))) {
        return FileType::AIFF;
    }
    return FileType::Unknown;
}

} // namespace taglib
} // namespace tarvo

QDebug operator<<(QDebug dbg, tarvo::taglib::FileType fileType) {
    return dbg << static_cast<int>(fileType);
}
