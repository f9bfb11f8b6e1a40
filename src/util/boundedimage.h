#pragma once

#include <QImage>

class QImageReader;

// Pictures from files and tags are decoded only up to this many pixels:
// a small compressed file can claim a huge canvas.
constexpr qint64 kMaxImagePixels = 36LL * 1000 * 1000;

// The picture, or a null image with a warning when the reader knows no
// size or the size is over the cap. The size is read before any decoding.
QImage readBoundedImage(QImageReader* pReader);
QImage readBoundedImage(const QString& fileName);
QImage readBoundedImage(const QByteArray& bytes, const char* format = nullptr);
