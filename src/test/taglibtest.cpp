/*
 * Exports track metadata twice into a copy of an untagged MP3 and checks after each step which tag
 * kinds the file holds. The test reserves a file name, arms its removal, copies the sample there
 * and then alternates between MetadataSourceTagLib for writing and expectTags() for reading back
 * from disk.
 */
#include <gtest/gtest.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <taglib/mpegfile.h>

#include "sources/metadatasourcetaglib.h"
#include "track/trackmetadata.h"
#include "track/trackmetadatataglib.h"

namespace {

using tarvo::MetadataSource;
using tarvo::MetadataSourceTagLib;

const QDir kTestDir(QDir::current().absoluteFilePath(QStringLiteral("src/test/id3-test-data")));

// Removes the file when the test ends, also when a fatal check ends it
// early: nothing stays behind in the working directory.
class FileRemover final {
  public:
    explicit FileRemover(QString fileName)
            : m_fileName(std::move(fileName)) {
    }
    ~FileRemover() {
        QFile::remove(m_fileName);
    }

  private:
    const QString m_fileName;
};

class TagLibTest : public testing::Test {
  protected:
    // A fresh name in the current directory that no file has.
    static QString temporaryFileName(const QString& fileNameTemplate) {
        QString fileName;
        {
            // The name is generated by open(), so the file has to exist briefly; leaving this
            // inner scope deletes it again and frees the name.
            QTemporaryFile tmpFile(fileNameTemplate);
            tmpFile.setAutoRemove(true);
            tmpFile.open();
            fileName = tmpFile.fileName();
        }
        return fileName;
    }

    static bool copyFile(const QString& srcFileName, const QString& dstFileName) {
        QFile srcFile(srcFileName);
        // QFile::copy() does not overwrite, so the destination must not exist yet;
        // temporaryFileName() provides such a name.
        if (!srcFile.copy(dstFileName)) {
            qWarning() << srcFile.errorString() << "- Failed to copy file"
                       << srcFileName << "->" << dstFileName;
            return false;
        }
        return true;
    }

    static void expectTags(const QString& fileName, bool id3v1, bool id3v2, bool ape) {
        // Opens the file anew on each call, so the result reflects what was written to disk and
        // not the state of an earlier object.
        TagLib::MPEG::File mpegFile(QFile::encodeName(fileName).constData());
        EXPECT_EQ(id3v1, tarvo::taglib::hasID3v1Tag(mpegFile));
        EXPECT_EQ(id3v2, tarvo::taglib::hasID3v2Tag(mpegFile));
        EXPECT_EQ(ape, tarvo::taglib::hasAPETag(mpegFile));
    }
};

TEST_F(TagLibTest, WriteID3v2Tag) {
    const QString tmpFileName = temporaryFileName("no_id3v1_mp3");
    // Declared before the copy is made, so the destructor covers every later exit from the test.
    const FileRemover removeCopy(tmpFileName);
    copyFile(kTestDir.absoluteFilePath("empty.mp3"), tmpFileName);

    // The baseline: with no tag present at the start, the ID3v2 tag found later must come from the
    // export.
    expectTags(tmpFileName, false, false, false);

    qDebug() << "Setting track title";
    tarvo::TrackMetadata trackMetadata;
    trackMetadata.refTrackInfo().setTitle("title");
    {
        const auto exported = MetadataSourceTagLib(tmpFileName, tarvo::taglib::FileType::MP3)
                                      .exportTrackMetadata(trackMetadata);
        ASSERT_EQ(MetadataSource::ExportResult::Succeeded, exported.first);
        ASSERT_FALSE(exported.second.isNull());
    }
    expectTags(tmpFileName, false, true, false);

    qDebug() << "Updating track title";
    trackMetadata.refTrackInfo().setTitle("title2");
    {
        const auto exported = MetadataSourceTagLib(tmpFileName, tarvo::taglib::FileType::MP3)
                                      .exportTrackMetadata(trackMetadata);
        ASSERT_EQ(MetadataSource::ExportResult::Succeeded, exported.first);
        ASSERT_FALSE(exported.second.isNull());
    }
    // The second export meets an existing ID3v2 tag and must still add neither an ID3v1 nor an APE
    // tag.
    expectTags(tmpFileName, false, true, false);
}

} // namespace
