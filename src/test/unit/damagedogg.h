#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <vector>

// Generated Ogg Vorbis and Ogg Opus files for the decoder tests, and the
// Ogg-specific damage: links chained into one stream, header fields
// patched with their page checksum recomputed. Every routine works on
// bytes and returns new bytes.
namespace damagedogg {

// A sine per channel (each channel its own frequency) of frameCount frames,
// encoded with libvorbisenc into one logical stream of the given serial
// number. Empty on failure.
QByteArray encodeVorbis(int channels, int sampleRate, int frameCount, quint32 serial);

// The same signal at 48000 Hz encoded with libopus: frameCount / 960 packets
// of 20 ms, of which the encoder's look-ahead is skipped when decoding;
// mapping family 0 for one or two channels, 1 (surround) otherwise. Empty
// on failure.
QByteArray encodeOpus(int channels, int frameCount, quint32 serial);
// encodeOpus() with a fixed serial number, written to the file.
bool writeOpusFile(const QString& filePath, int channels, int frameCount);

// Where an Ogg page lies in a file.
struct Page {
    int offset = 0;
    int headerLength = 0;
    int bodyLength = 0;

    int length() const {
        return headerLength + bodyLength;
    }
};

// The pages from the start of the data up to the first byte that does not
// begin a complete page.
std::vector<Page> pages(const QByteArray& data);

qint64 granulePosition(const QByteArray& data, const Page& page);

// The logical streams one after another: a chained file. Each link gets
// its own serial number (1, 2, ...), as a chain requires.
QByteArray chain(const std::vector<QByteArray>& links);

// The bytes at offsetInPage (counted from the page's start, header
// included) replaced, and the page's checksum recomputed.
QByteArray patchPage(const QByteArray& data, const Page& page, int offsetInPage,
        const QByteArray& bytes);

// The page's granule position (the stream's frame count at the page's end)
// replaced, with a valid checksum.
QByteArray setGranulePosition(const QByteArray& data, const Page& page, qint64 granulePosition);

// Every page of the data given the serial number, with valid checksums.
QByteArray setSerialNumber(const QByteArray& data, quint32 serial);

} // namespace damagedogg
