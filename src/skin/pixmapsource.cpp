/*
 * Holds the path or the inline SVG bytes of an image and derives its cache key, for which
 * non-empty bytes take precedence over the path.
 */
#include "skin/pixmapsource.h"

#include <QCryptographicHash>

PixmapSource::PixmapSource(const QString& path)
        : m_path(path),
          m_type(path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ? SVG : BITMAP) {
}

void PixmapSource::setSVG(const QByteArray& data) {
    m_svgData = data;
    m_type = SVG;
}

QString PixmapSource::getId() const {
    if (m_svgData.isEmpty()) {
        return m_path;
    }
    return QString::fromLatin1(
            QCryptographicHash::hash(m_svgData, QCryptographicHash::Sha1).toHex());
}
