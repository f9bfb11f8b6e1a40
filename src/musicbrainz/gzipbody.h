#pragma once

#include <QByteArray>

// The bytes as one gzip member (RFC 1952): deflated at zlib's default
// level, with the CRC-32 and the length of the input at the end.
QByteArray gzipBody(const QByteArray& data);
