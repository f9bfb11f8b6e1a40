/*
 * Runs assertBufferMatchesReferenceFile() on small reference files written into the fixture's data
 * directory. The comparison reports through googletest itself, so the fixture intercepts its
 * failures and counts them, which lets a test expect a failure without failing. The tests also
 * look for the file with ".actual" added to the reference name, which a failed comparison leaves
 * beside the reference.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <vector>

#include "test/goldenbuffer.h"
#include "test/tarvotest.h"

namespace {

class GoldenBufferTest : public TarvoTest {
  protected:
    QString path(const QString& name) const {
        return m_testDataDir.filePath(name);
    }

    void writeFile(const QString& name, const QString& text) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QFile::WriteOnly | QFile::Text));
        QTextStream(&file) << text;
    }

    QString readFile(const QString& name) const {
        QFile file(path(name));
        if (!file.open(QFile::ReadOnly | QFile::Text)) {
            return QString();
        }
        return QTextStream(&file).readAll();
    }

    // The number of googletest failures the comparison records.
    int failuresOf(const QString& name, const std::vector<CSAMPLE>& buffer, double delta = 0.0001) {
        testing::TestPartResultArray results;
        {
            // The reporter diverts failures for as long as it lives. The inner block ends its life
            // before the counting, so that later expectations reach googletest again.
            testing::ScopedFakeTestPartResultReporter reporter(
                    testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                    &results);
            assertBufferMatchesReferenceFile(
                    path(name), name, buffer.data(), static_cast<int>(buffer.size()), delta);
        }
        int failures = 0;
        for (int i = 0; i < results.size(); ++i) {
            // failed() is true for fatal and nonfatal failures alike, so both count as one.
            failures += results.GetTestPartResult(i).failed() ? 1 : 0;
        }
        return failures;
    }
};

TEST_F(GoldenBufferTest, ComparesOnlyTheFramesBothHold) {
    // Four samples are two stereo frames, and a reference line holds one frame.
    const std::vector<CSAMPLE> buffer{0.5f, -0.25f, 0.125f, 1.0f};
    struct Case {
        const char* text;
        bool passes;
    };
    for (const Case c : {
                 Case{"0.5,-0.25\n0.125,1\n", true},
                 Case{"0.5,-0.25\n", true},                   // fewer frames
                 Case{"0.5,-0.25\n0.125,1\n7,7\n9,9\n", true}, // more frames
                 Case{"0.5,-0.25\n0.125,1.001\n", false},     // one sample off
                 Case{"0.5,-0.2502\n0.125,1\n", false},       // one sample off, first line
                 Case{"0.5,-0.25,3\n0.125,1\n", false},       // three parts
                 Case{"0.5\n", false},                        // one part
                 Case{"", false},                             // empty file
         }) {
        SCOPED_TRACE(c.text);
        writeFile("ref", c.text);
        // A file left by the case before would make the existence check below meaningless.
        QFile::remove(path("ref.actual"));
        EXPECT_EQ(c.passes ? 0 : 1, failuresOf("ref", buffer));
        EXPECT_EQ(!c.passes, QFile::exists(path("ref.actual")));
    }
}

TEST_F(GoldenBufferTest, DifferenceOfExactlyDeltaPasses) {
    writeFile("ref", "0.5,0.5\n");
    // Both samples are off by 0.25, a value that floats hold exactly, so no rounding blurs the
    // limit. With 0.125 both are too far off, yet only one failure is recorded.
    EXPECT_EQ(0, failuresOf("ref", {0.75f, 0.25f}, 0.25));
    EXPECT_EQ(1, failuresOf("ref", {0.75f, 0.25f}, 0.125));
}

TEST_F(GoldenBufferTest, ValueThatIsNoNumberFails) {
    writeFile("ref", "0.5,abc\n");
    // The text counts as 0, which matches; the bad value alone fails.
    EXPECT_EQ(1, failuresOf("ref", {0.5f, 0.0f}));
}

TEST_F(GoldenBufferTest, MissingReferenceWritesTheActualBufferThatThenPasses) {
    const std::vector<CSAMPLE> buffer{0.1f, -0.2f, 0.333333f, 1e-7f};
    EXPECT_EQ(1, failuresOf("missing", buffer));
    EXPECT_EQ(QString("0.1,-0.2\n0.333333,1e-07\n"), readFile("missing.actual"));

    ASSERT_TRUE(QFile::rename(path("missing.actual"), path("missing")));
    EXPECT_EQ(0, failuresOf("missing", buffer));
}

TEST_F(GoldenBufferTest, EmptyBufferNeverPasses) {
    writeFile("ref", "0.5,0.5\n");
    // With no frames there is nothing that could differ, so the comparison has to reject an empty
    // buffer explicitly.
    EXPECT_EQ(1, failuresOf("ref", {}));
    // readFile() also returns an empty string for a file it cannot open, so existence is checked
    // on its own.
    EXPECT_TRUE(QFile::exists(path("ref.actual")));
    EXPECT_TRUE(readFile("ref.actual").isEmpty());
}

TEST_F(GoldenBufferTest, ActualFileThatCannotBeWrittenIsAFatalFailure) {
    // A directory where the actual file would go.
    ASSERT_TRUE(QDir(m_testDataDir).mkdir("blocked.actual"));
    EXPECT_EQ(1, failuresOf("blocked", {0.5f, 0.5f}));
}

} // namespace
