#pragma once

#include <QImage>

class QImageReader;

// Pictures from files and tags are decoded only up to this many pixels:
// a small compressed file can claim a huge canvas.
constexpr qint64 kMaxImagePixels = 36LL * 1000 * 1000;

// The picture, or a null image with a warning when the reader knows no
// size or the size is over the cap. The size is read before any decoding;
// an SVG is read only once it passed the checks of outside XML, and a
// compressed one not at all.
QImage readBoundedImage(QImageReader* pReader);
// False, with a warning, when the reader's picture is an SVG that the checks
// of outside XML refuse or a compressed SVG; call before asking its size,
// which an SVG reader parses the document for.
bool checkSvgPicture(QImageReader* pReader);
QImage readBoundedImage(const QString& fileName);
// False, with the reason, when an SVG document (one that passed the checks
// of outside XML) holds an <image>: the SVG renderer loads a linked file
// itself and decodes an embedded picture at any size, past both the file
// gate and the pixel cap. An embedded picture within the cap passes.
bool checkSvgImages(const QByteArray& svg, QString* pError);
QImage readBoundedImage(const QByteArray& bytes, const char* format = nullptr);
