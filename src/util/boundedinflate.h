#pragma once

#include <QByteArray>
#include <QString>

// Inflates in bounded chunks, so that a stream that expands past `maxBytes`
// stops there instead of growing the output.
struct InflateResult {
    QByteArray bytes;
    QString error; // empty on success
    bool ok() const {
        return error.isEmpty();
    }
};

// A gzip member (RFC 1952), as a web reply sends it.
InflateResult inflateGzip(const QByteArray& compressed, qint64 maxBytes);

// A raw zlib stream (RFC 1950) without any length prefix.
InflateResult inflateZlib(const QByteArray& compressed, qint64 maxBytes);

// What qCompress gives: a 4-byte big-endian length, then a zlib stream.
// The stream must neither exceed `maxBytes` nor its declared length.
InflateResult inflateQtCompressed(const QByteArray& compressed, qint64 maxBytes);
