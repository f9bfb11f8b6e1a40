/*
 * Two tests run an export over a tag that already holds something and compare what the import
 * gives back with what was exported. The first builds an ID3v2 tag around one bad frame with
 * textFrame and id3v2Tag, lets a Container turn it into a whole file in a temporary directory, and
 * sends that file through MetadataSourceTagLib. The second works on APE, Xiph, MP4 and RIFF INFO
 * tag objects in memory, without files. Both take their expected values from exportedMetadata and
 * are driven by tables, so a new field, container or tag type is a new table row.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>

#include <taglib/apetag.h>
#include <taglib/infotag.h>
#include <taglib/mp4tag.h>
#include <taglib/xiphcomment.h>

#include "sources/metadatasourcetaglib.h"
#include "test/unit/tagtesthelpers.h"
#include "track/trackmetadata.h"
#include "track/trackmetadataape.h"
#include "track/trackmetadatamp4.h"
#include "track/trackmetadatataglib.h"
#include "track/trackmetadataxiph.h"

// An export into an MP3 or AIFF file whose ID3v2 tag holds a damaged frame
// for one field (a text encoding that does not exist, or a frame marked
// compressed and encrypted, which TagLib keeps as opaque bytes) reads back
// as exported, for every field the export writes. The tags are made here
// byte by byte, in front of committed MPEG audio that carries no tag or as
// the ID3 chunk of the committed AIFF. The other tag types hold earlier
// values that the export must replace, not add to.

namespace {

using tarvo::MetadataSource;
using tarvo::MetadataSourceTagLib;
using tarvo::TrackMetadata;

// Both kinds go through the export check, but only InvalidEncoding is also compared before the
// export.
enum class Damage { InvalidEncoding, CompressedEncrypted };

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, reinterpret_cast<uchar*>(bytes.data()));
    return bytes;
}

// Seven bits go into each byte and the top bit stays clear, filled from the last byte backwards.
// 300 gives 300 & 0x7F = 44 and then 300 >> 7 = 2, so the bytes are 00 00 02 2C. Bits above the
// 28th are dropped.
QByteArray syncSafe32(quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0x7F);
        value >>= 7;
    }
    return bytes;
}

// The id must have at least four characters and flags exactly two bytes, since both are copied as
// they are. The size leaves out the ten header bytes. Below 128 both size encodings give the same
// bytes; from 128 on they differ, so the version has to match that of the tag around the frame.
QByteArray frameBytes(unsigned int version, const char* id, QByteArray flags, const QByteArray& data) {
    const quint32 size = static_cast<quint32>(data.size());
    return QByteArray(id, 4) + (version >= 4 ? syncSafe32(size) : bigEndian32(size)) + flags + data;
}

// A damaged frame of the given id that holds the text "Old"; for TXXX and
// COMM the description (and language) come first.
QByteArray textFrame(unsigned int version, const char* id, const QByteArray& description, Damage damage) {
    QByteArray body;
    const QByteArray id4(id, 4);
    // The language has a fixed length of three and needs no terminator, while the description ends
    // with a zero byte even when it is empty.
    if (id4 == "COMM") {
        body += QByteArray("eng") + description + '\0';
    } else if (id4 == "TXXX") {
        body += description + '\0';
    }
    body += QByteArray("Old");
    switch (damage) {
    case Damage::InvalidEncoding:
        // The encoding byte comes first in the frame data, and ID3v2 defines only the values 0 to
        // 3. For TIT2 the data is 07 followed by "Old", four bytes in all.
        return frameBytes(version, id, QByteArray(2, '\0'), '\x07' + body);
    case Damage::CompressedEncrypted: {
        // The extra header fields of each version: uncompressed size (v2.3)
        // or data length (v2.4), then the encryption method.
        QByteArray flags(2, '\0');
        QByteArray extra;
        if (version >= 4) {
            flags[1] = static_cast<char>(0x08 | 0x04 | 0x01);
            // The added one counts the encoding byte that would stand in front of body, so TIT2
            // with "Old" announces 3 + 1 = 4 bytes.
            extra = syncSafe32(static_cast<quint32>(body.size() + 1)) + '\x80';
        } else {
            flags[1] = static_cast<char>(0x80 | 0x40);
            extra = bigEndian32(static_cast<quint32>(body.size() + 1)) + '\x80';
        }
        // Of body only the size goes into this frame, not its description or text. The data is
        // therefore 4 + 1 + 6 = 11 bytes long for every field and both versions.
        return frameBytes(version, id, flags, extra + QByteArray("\x78\x9c\x01\x02\x03\x04", 6));
    }
    }
    // Both enumerators return inside the switch, so this is reached only by a value outside the
    // enum.
    return QByteArray();
}

// The tag size is sync-safe in both versions, unlike the frame sizes, and counts frames and
// padding but not the ten header bytes. Without frames it is 64. The zero padding marks the end of
// the frames for the reader.
QByteArray id3v2Tag(unsigned int version, const QByteArray& frames) {
    const QByteArray padding(64, '\0');
    return QByteArray("ID3") + static_cast<char>(version) + '\0' + '\0' +
            syncSafe32(static_cast<quint32>(frames.size() + padding.size())) + frames + padding;
}

// Most texts hold a letter outside ASCII, and the note and the omega lie outside Latin-1 too, so a
// value written or read with the wrong encoding does not compare equal. The track total is
// exported as well, but no field case reads it back.
TrackMetadata exportedMetadata() {
    TrackMetadata metadata;
    tarvo::TrackInfo& trackInfo = metadata.refTrackInfo();
    trackInfo.setTitle(QString::fromUtf8("Títle ♪"));
    trackInfo.setArtist(QString::fromUtf8("Ärtist Ω"));
    trackInfo.setGenre(QString::fromUtf8("Génre"));
    trackInfo.setComment(QString::fromUtf8("Cömment"));
    trackInfo.setComposer(QString::fromUtf8("Compöser"));
    trackInfo.setGrouping(QString::fromUtf8("Gröup"));
    trackInfo.setKey(QStringLiteral("F#m"));
    trackInfo.setTrackNumber(QStringLiteral("7"));
    trackInfo.setTrackTotal(QStringLiteral("9"));
    trackInfo.setReplayGain(tarvo::ReplayGain(0.5, 0.8f));
    trackInfo.setMusicBrainzArtistId(QUuid("{8f6bd1e4-fbe1-4f50-aa9b-94c450ec0f11}"));
    trackInfo.setSubtitle(QString::fromUtf8("Sübtitle"));
    tarvo::AlbumInfo& albumInfo = metadata.refAlbumInfo();
    albumInfo.setTitle(QString::fromUtf8("Albüm"));
    albumInfo.setArtist(QString::fromUtf8("Albüm Artist"));
    return metadata;
}

// The frame id and the description choose which frame is damaged; the function is what the
// comparisons use. The description matters only for TXXX, where several fields share one frame id
// and nothing else tells them apart.
struct FieldCase {
    const char* name;
    const char* frameId;
    QByteArray description;
    // The exported and the imported value of the field, as text.
    QString (*valueOf)(const TrackMetadata&);
};

// The test walks this table twice: once to choose the damaged frame and, inside that, once to
// compare all fields. This also catches an export that repairs one field and spoils another. The
// gain is compared as text of six significant digits, so a smaller rounding difference passes.
const FieldCase kFieldCases[] = {
        {"title", "TIT2", {}, [](const TrackMetadata& m) { return m.getTrackInfo().getTitle(); }},
        {"artist", "TPE1", {}, [](const TrackMetadata& m) { return m.getTrackInfo().getArtist(); }},
        {"album", "TALB", {}, [](const TrackMetadata& m) { return m.getAlbumInfo().getTitle(); }},
        {"genre", "TCON", {}, [](const TrackMetadata& m) { return m.getTrackInfo().getGenre(); }},
        {"comment", "COMM", {}, [](const TrackMetadata& m) { return m.getTrackInfo().getComment(); }},
        {"album artist", "TPE2", {}, [](const TrackMetadata& m) { return m.getAlbumInfo().getArtist(); }},
        {"composer", "TCOM", {}, [](const TrackMetadata& m) { return m.getTrackInfo().getComposer(); }},
        {"grouping", "TIT1", {}, [](const TrackMetadata& m) { return m.getTrackInfo().getGrouping(); }},
        {"key", "TKEY", {}, [](const TrackMetadata& m) { return m.getTrackInfo().getKey(); }},
        {"track number", "TRCK", {}, [](const TrackMetadata& m) { return m.getTrackInfo().getTrackNumber(); }},
        {"subtitle", "TIT3", {}, [](const TrackMetadata& m) { return m.getTrackInfo().getSubtitle(); }},
        {"track gain", "TXXX", "REPLAYGAIN_TRACK_GAIN",
                [](const TrackMetadata& m) { return QString::number(m.getTrackInfo().getReplayGain().getRatio()); }},
        {"artist id", "TXXX", "MusicBrainz Artist Id",
                [](const TrackMetadata& m) { return m.getTrackInfo().getMusicBrainzArtistId().toString(); }},
};

// The committed AIFF without its ID3 chunk.
QByteArray aiffWithoutId3Chunk() {
    const QByteArray file = readBytes(testDataPath(QStringLiteral("cover-test.aiff")));
    // An unreadable, short or foreign file gives an empty result, which the test asserts against
    // before it builds anything from it.
    if (file.size() < 12 || !file.startsWith("FORM")) {
        return QByteArray();
    }
    QByteArray chunks;
    int pos = 12;
    while (pos + 8 <= file.size()) {
        const quint32 size = qFromBigEndian<quint32>(file.constData() + pos + 4);
        // Chunk data is padded to an even length, but the size field does not count the pad byte.
        // A size of 5 takes 6 bytes, so the next chunk starts 14 bytes further on; without the
        // rounding each later header would be read one byte off.
        const int padded = static_cast<int>(size + (size & 1));
        if (file.mid(pos, 4) != "ID3 ") {
            chunks += file.mid(pos, 8 + padded);
        }
        pos += 8 + padded;
    }
    // The size in the FORM header covers the four bytes of "AIFF" and the chunks, but not the
    // eight bytes before them. With 100 bytes of chunks it is 104 in a file of 112 bytes.
    return QByteArray("FORM") + bigEndian32(static_cast<quint32>(4 + chunks.size())) + "AIFF" +
            chunks;
}

// The files the damaged tag goes into: in front of MPEG audio, or as the
// ID3 chunk of an AIFF.
struct Container {
    const char* name;
    const char* suffix;
    QByteArray (*withTag)(const QByteArray& tag);
};

const Container kContainers[] = {
        {"MP3", "mp3",
                [](const QByteArray& tag) {
                    return tag + readBytes(testDataPath(QStringLiteral("empty.mp3")));
                }},
        {"AIFF", "aiff",
                [](const QByteArray& tag) {
                    QByteArray file = aiffWithoutId3Chunk();
                    QByteArray chunk = QByteArray("ID3 ") +
                            bigEndian32(static_cast<quint32>(tag.size())) + tag;
                    // The pad byte is added after the size was written, so the size stays that of
                    // the tag. A tag with a compressed frame has 10 + 21 + 64 = 95 bytes, and its
                    // chunk takes 8 + 95 + 1 = 104.
                    if (tag.size() % 2) {
                        chunk += '\0';
                    }
                    file += chunk;
                    // Appending the chunk made the FORM size at offset 4 too small, so it is
                    // computed again from the whole file. With the old value the new chunk would
                    // lie outside the form.
                    const QByteArray size = bigEndian32(static_cast<quint32>(file.size() - 8));
                    return file.replace(4, 4, size);
                }},
};

// Only Failed counts as an error here, and the check is not fatal: the caller still gets the
// metadata, perhaps with default values, and goes on to compare it.
TrackMetadata importFrom(const QString& path) {
    TrackMetadata imported;
    EXPECT_NE(MetadataSource::ImportResult::Failed,
            MetadataSourceTagLib(path).importTrackMetadataAndCoverImage(&imported, nullptr).first);
    return imported;
}

// A damaged frame reads as if it were not there (an undefined encoding
// gives no text, never bytes read as UTF-16), and an export replaces it.
TEST(TagDamagedFrameTest, ExportReplacesDamagedID3v2Frames) {
    const QByteArray audio = readBytes(testDataPath(QStringLiteral("empty.mp3")));
    ASSERT_FALSE(audio.isEmpty());
    ASSERT_NE("ID3", audio.left(3)) << "the audio must carry no tag of its own";
    ASSERT_FALSE(aiffWithoutId3Chunk().isEmpty());
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const TrackMetadata exported = exportedMetadata();

    // Two containers, two versions, two kinds of damage and 13 fields make 104 exports, each into
    // a newly written file.
    for (const Container& container : kContainers) {
        const QString path = tempDir.filePath(QStringLiteral("damaged.") + container.suffix);
        for (const unsigned int version : {3u, 4u}) {
            // All cases of a container share one path, so the file an earlier case exported into
            // is removed first. In the first round there is nothing to remove, and the result is
            // ignored.
            QFile::remove(path);
            ASSERT_TRUE(writeBytes(path, container.withTag(id3v2Tag(version, QByteArray()))));
            // What the import gives when the tag has no frames at all, taken once per container
            // and version. Comparing with this and not with empty text allows for defaults that
            // are not empty, such as the text of a null UUID.
            const TrackMetadata withoutFrames = importFrom(path);
            for (const Damage damage : {Damage::InvalidEncoding, Damage::CompressedEncrypted}) {
                for (const FieldCase& c : kFieldCases) {
                    SCOPED_TRACE(testing::Message()
                            << container.name << " ID3v2." << version << " " << c.name
                            << (damage == Damage::InvalidEncoding ? " with an invalid encoding"
                                                                  : " compressed and encrypted"));
                    const QByteArray frames = textFrame(version, c.frameId, c.description, damage);
                    QFile::remove(path);
                    ASSERT_TRUE(writeBytes(path, container.withTag(id3v2Tag(version, frames))));
                    if (damage == Damage::InvalidEncoding) {
                        EXPECT_EQ(c.valueOf(withoutFrames), c.valueOf(importFrom(path)));
                    }

                    ASSERT_EQ(MetadataSource::ExportResult::Succeeded,
                            MetadataSourceTagLib(path).exportTrackMetadata(exported).first);
                    const TrackMetadata imported = importFrom(path);
                    // All fields are checked, not just the damaged one, because the export writes
                    // them all into the same tag.
                    for (const FieldCase& field : kFieldCases) {
                        EXPECT_EQ(field.valueOf(exported), field.valueOf(imported)) << field.name;
                    }
                }
            }
        }
    }
}

// The fields every tag type takes from TagLib's generic setters.
struct GenericField {
    const char* name;
    QString (*valueOf)(const TrackMetadata&);
};

const GenericField kGenericFields[] = {
        {"title", [](const TrackMetadata& m) { return m.getTrackInfo().getTitle(); }},
        {"artist", [](const TrackMetadata& m) { return m.getTrackInfo().getArtist(); }},
        {"album", [](const TrackMetadata& m) { return m.getAlbumInfo().getTitle(); }},
        {"genre", [](const TrackMetadata& m) { return m.getTrackInfo().getGenre(); }},
};

// The length is passed on explicitly because the bytes contain zeros, for example in the length
// fields, and would otherwise end at the first one.
TagLib::ByteVector toByteVector(const QByteArray& bytes) {
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

// Vorbis comments and RIFF store their lengths with the low byte first, unlike ID3v2 and AIFF
// above: 6 becomes 06 00 00 00.
QByteArray littleEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, reinterpret_cast<uchar*>(bytes.data()));
    return bytes;
}

// Each case exports into a tag that already holds values for the generic
// fields and imports from it again; where TagLib reads the tag type from
// bytes, the earlier values are written as bytes and the exported tag is
// rendered and read again.
struct OtherTagCase {
    const char* name;
    TrackMetadata (*exportAndImport)(const TrackMetadata&);
};

const OtherTagCase kOtherTagCases[] = {
        {"APE",
                [](const TrackMetadata& exported) {
                    TagLib::APE::Tag tag;
                    // Binary items under the field keys.
                    for (const char* key : {"Title", "Artist", "Album", "Genre"}) {
                        TagLib::APE::Item item;
                        item.setKey(key);
                        item.setType(TagLib::APE::Item::Binary);
                        item.setBinaryData(TagLib::ByteVector("\x01\x02", 2));
                        tag.setItem(key, item);
                    }
                    // This tag is not rendered: the import reads the same object the export
                    // changed.
                    EXPECT_TRUE(tarvo::taglib::exportTrackMetadataIntoAPETag(&tag, exported));
                    TrackMetadata imported;
                    tarvo::taglib::importTrackMetadataFromAPETag(&imported, tag);
                    return imported;
                }},
        {"Xiph",
                [](const TrackMetadata& exported) {
                    // Two values for each field, the first key in lower case.
                    QByteArray bytes = littleEndian32(6) + "vendor";
                    const QByteArray fields[] = {"title=Old", "TITLE=Older", "artist=Old",
                            "ARTIST=Older", "album=Old", "ALBUM=Older", "genre=Old", "GENRE=Older"};
                    // The count must match the entries of the array above; with a smaller one the
                    // reader would stop before the last fields.
                    bytes += littleEndian32(8);
                    for (const QByteArray& field : fields) {
                        bytes += littleEndian32(static_cast<quint32>(field.size())) + field;
                    }
                    TagLib::Ogg::XiphComment tag(toByteVector(bytes));
                    // Shows that the bytes made by hand were understood. Had they been rejected,
                    // the export would meet an empty tag and the case would pass without replacing
                    // anything.
                    EXPECT_FALSE(tag.title().isEmpty());
                    EXPECT_TRUE(tarvo::taglib::exportTrackMetadataIntoXiphComment(&tag, exported));
                    // Going through bytes again makes the import see what would be stored, not the
                    // state the export left in the object.
                    const TagLib::Ogg::XiphComment reread(tag.render());
                    TrackMetadata imported;
                    tarvo::taglib::importTrackMetadataFromVorbisCommentTag(&imported, reread);
                    return imported;
                }},
        {"MP4",
                [](const TrackMetadata& exported) {
                    TagLib::MP4::Tag tag;
                    // The names start with the byte 0xA9, written in octal because an octal escape
                    // ends after three digits. In hex the "a" of "alb" would be read as part of
                    // the number.
                    for (const char* key : {"\251nam", "\251ART", "\251alb", "\251gen"}) {
                        tag.setItem(key, TagLib::MP4::Item(TagLib::StringList(TagLib::String("Old"))
                                                                   .append(TagLib::String("Older"))));
                    }
                    EXPECT_TRUE(tarvo::taglib::exportTrackMetadataIntoMP4Tag(&tag, exported));
                    TrackMetadata imported;
                    tarvo::taglib::importTrackMetadataFromMP4Tag(&imported, tag);
                    return imported;
                }},
        {"RIFF INFO",
                [](const TrackMetadata& exported) {
                    QByteArray bytes("INFO");
                    for (const char* id : {"INAM", "IART", "IPRD", "IGNR"}) {
                        // The explicit length keeps the terminating zero in the data, which makes
                        // four bytes. That matches the size in front and is even, so no pad byte
                        // is needed.
                        bytes += QByteArray(id) + littleEndian32(4) + QByteArray("Old\0", 4);
                    }
                    TagLib::RIFF::Info::Tag tag(toByteVector(bytes));
                    EXPECT_EQ(TagLib::String("Old"), tag.title());
                    tarvo::taglib::exportTrackMetadataIntoTag(&tag, exported, 0);
                    const TagLib::RIFF::Info::Tag reread(tag.render());
                    TrackMetadata imported;
                    tarvo::taglib::importTrackMetadataFromTagAllFields(&imported, reread);
                    return imported;
                }},
};

TEST(TagDamagedFrameTest, ExportReplacesEarlierValuesOfOtherTagTypes) {
    const TrackMetadata exported = exportedMetadata();
    for (const OtherTagCase& c : kOtherTagCases) {
        SCOPED_TRACE(c.name);
        // The checks inside each case are reported under the trace set above, so a failure there
        // names its tag type too.
        const TrackMetadata imported = c.exportAndImport(exported);
        for (const GenericField& field : kGenericFields) {
            EXPECT_EQ(field.valueOf(exported), field.valueOf(imported)) << field.name;
        }
    }
}

} // namespace
