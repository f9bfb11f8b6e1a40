/*
 * Resolves the names in a skin against a shared list of folders and reads what it finds within
 * limits. A picture goes from name to path, to bytes, to decode(), which checks its size before
 * decoding pixels. For a style sheet, each matched url() outside the compiled-in resources is
 * resolved, its picture decoded once as a test and the verdict remembered by path. The folder list
 * and those verdicts are file-wide state, so setFolders comes before the lookups that depend on
 * it.
 */
#include "skin/skinfiles.h"

#include <QBuffer>
#include <QHash>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <cmath>
#include <memory>

#include "util/boundedimage.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("SkinFiles");

QStringList s_folders;
// Style sheet pictures already checked, by canonical path; emptied when the
// folders change.
QHash<QString, bool> s_checkedStylePictures;

// The format named by the file's suffix when that reader knows the bytes,
// else the one detected: asking every plugin costs more than decoding a
// small skin picture.
QImage decode(const QByteArray& bytes, const QString& path, double scaleFactor,
        QString* pError) {
    // Declared before the reader, which keeps a pointer to it, and filled before open() because
    // QBuffer ignores setData while open.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    auto pReader = std::make_unique<QImageReader>(&buffer, suffix);
    // With detection on, canRead() could succeed through another format and would no longer tell
    // whether the suffix fits.
    pReader->setAutoDetectImageFormat(false);
    if (suffix.isEmpty() || !pReader->canRead()) {
        // The failed attempt may have moved the read position; detection has to start at the first
        // byte.
        buffer.seek(0);
        pReader = std::make_unique<QImageReader>(&buffer);
    }
    QImageReader& reader = *pReader;
    if (!checkSvgPicture(&reader)) {
        *pError = QStringLiteral("%1: an SVG that the checks of outside XML refuse").arg(path);
        return QImage();
    }
    const QSize size = reader.size();
    if (!size.isValid()) {
        *pError = QStringLiteral("%1: no picture of a known size").arg(path);
        return QImage();
    }
    // Rounded, not cut: 25 x 13 at 1.5 is 37.5 x 19.5 and becomes 38 x 20.
    const QSize scaled(static_cast<int>(std::lround(size.width() * scaleFactor)),
            static_cast<int>(std::lround(size.height() * scaleFactor)));
    // Both sizes count: the file's own because a decoder may build the full picture before
    // scaling, the scaled one because the factor can enlarge a small picture. The product is taken
    // in 64 bits, since 50000 x 50000 is 2500000000 and does not fit in an int.
    for (const QSize& s : {size, scaled}) {
        if (qint64(s.width()) * s.height() > kMaxImagePixels) {
            *pError = QStringLiteral("%1: a picture of %2 x %3 pixels is larger than the "
                                     "limit of %4 pixels")
                              .arg(path)
                              .arg(s.width())
                              .arg(s.height())
                              .arg(kMaxImagePixels);
            return QImage();
        }
    }
    if (scaled != size) {
        reader.setScaledSize(scaled);
    }
    QImage image;
    if (!reader.read(&image)) {
        *pError = QStringLiteral("%1: %2").arg(path, reader.errorString());
        return QImage();
    }
    return image;
}

} // namespace

void SkinFiles::setFolders(const QString& skinPath, const QString& resourcePath) {
    setFolders(QStringList{skinPath, resourcePath});
}

void SkinFiles::setFolders(const QStringList& folders) {
    s_folders = OutsideFile::canonicalFolders(folders);
    s_checkedStylePictures.clear();
}

QStringList SkinFiles::folders() {
    return s_folders;
}

bool SkinFiles::read(
        const QString& name, OutsideFile::Kind kind, QByteArray* pBytes, QString* pPath) {
    QString error;
    if (!OutsideFile::readNamed(name, s_folders, kind, pBytes, &error, pPath)) {
        kLogger.warning().noquote() << "Skin file not read:" << error;
        return false;
    }
    return true;
}

QImage SkinFiles::readImage(
        const QString& name, double scaleFactor, OutsideFile::Found* pFound) {
    return readImage(name, s_folders, scaleFactor, pFound);
}

QImage SkinFiles::readImage(const QString& name, const QStringList& folders,
        double scaleFactor, OutsideFile::Found* pFound) {
    QString path;
    QString error;
    OutsideFile::Found found = OutsideFile::resolve(name, folders, &path, &error);
    QImage image;
    // A file that exists but cannot be read or decoded turns Yes into Refused, so a caller can
    // tell it from No, which passes without a warning.
    if (found == OutsideFile::Found::Yes) {
        QByteArray bytes;
        if (!OutsideFile::read(path, OutsideFile::Kind::Image, &bytes, &error)) {
            found = OutsideFile::Found::Refused;
        } else {
            image = decode(bytes, path, scaleFactor, &error);
            if (image.isNull()) {
                found = OutsideFile::Found::Refused;
            }
        }
    }
    if (found == OutsideFile::Found::Refused) {
        kLogger.warning().noquote() << "Skin picture not read:" << error;
    }
    if (pFound) {
        *pFound = found;
    }
    return image;
}

QString SkinFiles::checkStyleUrls(const QString& style) {
    if (!style.contains(QLatin1String("url("), Qt::CaseInsensitive)) {
        return style;
    }
    static const QRegularExpression kUrl(
            QStringLiteral("url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\\s]*))\\s*\\)"),
            QRegularExpression::CaseInsensitiveOption);
    QString result;
    int last = 0;
    QRegularExpressionMatchIterator it = kUrl.globalMatch(style);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // At most one of the three quoting forms takes part in a match and the other captures are
        // empty, so joining them yields the name.
        const QString name = match.captured(1) + match.captured(2) + match.captured(3);
        // In "a url(x) b" the match spans 2 to 8: "a " is copied, last becomes 8, and the branches
        // below add only the replacement.
        result += style.midRef(last, match.capturedStart() - last);
        last = match.capturedEnd();
        if (name.startsWith(QLatin1String(":/"))) {
            // The program's own pictures.
            result += match.captured(0);
            continue;
        }
        QString path;
        QString error;
        OutsideFile::Found found = OutsideFile::resolve(name, s_folders, &path, &error);
        if (found == OutsideFile::Found::Yes &&
                (path.contains(QLatin1Char('"')) || path.contains(QLatin1Char('\\')))) {
            // The path is written back between double quotes, where either character would end the
            // string or start an escape.
            found = OutsideFile::Found::Refused;
            error = QStringLiteral("%1: a quote or backslash in its path").arg(path);
        }
        if (found == OutsideFile::Found::Yes) {
            // Failures are kept too, so a picture used by many rules is decoded once. A file that
            // changes on disk is not checked again until setFolders empties the map.
            auto checked = s_checkedStylePictures.constFind(path);
            if (checked == s_checkedStylePictures.constEnd()) {
                // Read once through the bounded reader; Qt reads it again.
                OutsideFile::Found decoded = OutsideFile::Found::No;
                readImage(path, s_folders, 1.0, &decoded);
                checked = s_checkedStylePictures.insert(
                        path, decoded == OutsideFile::Found::Yes);
            }
            if (checked.value()) {
                result += QStringLiteral("url(\"%1\")").arg(path);
                continue;
            }
        } else if (found == OutsideFile::Found::Refused) {
            kLogger.warning().noquote() << "Style sheet picture not read:" << error;
        } else {
            kLogger.warning().noquote()
                    << "Style sheet picture not read:" << name << ": no such file";
        }
        // Reached when the file is missing, refused or already known to fail; the last case adds
        // no new warning.
        result += QLatin1String("none");
    }
    result += style.midRef(last);
    return result;
}
