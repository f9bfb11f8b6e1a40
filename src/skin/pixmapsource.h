#pragma once

#include <QByteArray>
#include <QString>

// Names one image of a skin: a file path (possibly "skin:" prefixed) or
// inline SVG bytes.
class PixmapSource final {
  public:
    enum Type {
        SVG,
        BITMAP,
    };

    PixmapSource() = default;
    // SVG when the path ends in ".svg" in any letter case, else BITMAP.
    explicit PixmapSource(const QString& path);

    bool isEmpty() const {
        return m_path.isEmpty() && m_svgData.isEmpty();
    }
    bool isSVG() const {
        return m_type == SVG;
    }
    const QString& getPath() const {
        return m_path;
    }
    const QByteArray& getSvgSourceData() const {
        return m_svgData;
    }
    // Keeps the path; the type becomes SVG.
    void setSVG(const QByteArray& data);

    // The cache key of what is rendered from this source: the lowercase
    // hexadecimal SHA-1 of the SVG data when there is any, else the path.
    QString getId() const;

  private:
    QString m_path;
    QByteArray m_svgData;
    Type m_type = SVG;
};
