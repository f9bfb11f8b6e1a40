/*
 * Checks which skin directory the loader picks for given settings, what it falls back on when that
 * skin is missing, refused or marked by an unfinished load, and which preview picture it gives.
 * The fixture builds a temporary resource tree of tiny skins, and each test sets the configuration
 * through setSkins, runs a SkinLoader on it and looks at the path, the widgets under a parent or
 * the recorded error. Every skin holds one label named after its own directory, so the widget
 * found tells which file was loaded. GoogleTest makes a new fixture for each test, so a test may
 * delete or overwrite skins freely.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "preferences/saferefusals.h"
#include "preferences/usersettings.h"
#include "skin/legacy/skinloader.h"
#include "test/unit/messagecapture.h"
#include "util/cmdlineargs.h"

namespace {

// A resource directory of its own with skins in "skins" and
// "developer_skins"; the settings are read with that resource path.
class SkinLoaderTest : public testing::Test {
  protected:
    // The command line has to be parsed before the settings object is made. A fatal assertion
    // inside addSkin returns from that call only, so the loop still goes on to the remaining
    // skins.
    SkinLoaderTest() {
        CommandLineArgs::instance().parse(
                {QStringLiteral("tarvo"), QStringLiteral("--resourcePath"), m_resources.path()});
        m_pConfig = UserSettingsPointer(new UserSettings(QString()));
        for (const char* skin : {"skins/Quorne", "skins/Lumbra", "skins/Both",
                     "developer_skins/Both", "developer_skins/Tessit"}) {
            addSkin(QString::fromLatin1(skin));
        }
    }
    // The arguments object is shared by the whole process and outlives the fixture, while
    // m_resources deletes its directory right after this body. Parsing again without the option
    // replaces the command line that named that directory.
    ~SkinLoaderTest() override {
        CommandLineArgs::instance().parse({QStringLiteral("tarvo")});
    }

    // Writes a skin of one label whose object name is the relative path. "skins/Both" and
    // "developer_skins/Both" share a directory name but still give different widget names.
    void addSkin(const QString& relativePath) {
        const QString path = m_resources.filePath(relativePath);
        ASSERT_TRUE(QDir().mkpath(path));
        QFile file(QDir(path).filePath(QStringLiteral("skin.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<skin><Label><ObjectName>" + relativePath.toUtf8() +
                "</ObjectName></Label></skin>");
    }

    // Null leaves a key unset, while "" stores an empty value, so the two are separate cases. Both
    // keys are removed first, or a value from the previous table row would survive into the next.
    void setSkins(const char* resizable, const char* old) {
        const ConfigKey resizableKey(QStringLiteral("[Config]"), QStringLiteral("ResizableSkin"));
        const ConfigKey oldKey(QStringLiteral("[Config]"), QStringLiteral("Skin"));
        m_pConfig->remove(resizableKey);
        m_pConfig->remove(oldKey);
        if (resizable) {
            m_pConfig->set(resizableKey, ConfigValue(QString::fromLatin1(resizable)));
        }
        if (old) {
            m_pConfig->set(oldKey, ConfigValue(QString::fromLatin1(old)));
        }
    }

    // Only builds the path and does not check that it exists. The result is compared as a string
    // with the loader's paths and with the marked path, so it has to be absolute.
    QString skinPath(const char* relativePath) const {
        return QDir(m_resources.filePath(QString::fromLatin1(relativePath))).absolutePath();
    }

    // Declared first because the constructor body needs its path, and destroyed last, after the
    // settings.
    QTemporaryDir m_resources;
    UserSettingsPointer m_pConfig;
};

TEST_F(SkinLoaderTest, ConfiguredSkinWithFallbacks) {
    struct Case {
        const char* resizable;
        const char* old;
        const char* path;
        bool fallback;
    };
    // The old names are expected to match regardless of case and with text around them:
    // "LUMBRA1280x800" gives Lumbra and "oldTessit" gives Tessit. Only a "ResizableSkin" that
    // names no skin counts as a fallback with a warning; unset, empty or unmatched old values give
    // the default silently.
    const Case cases[] = {
            {"Lumbra", nullptr, "skins/Lumbra", false},
            // "Skin" is not read while "ResizableSkin" is set.
            {"Lumbra", "tessit", "skins/Lumbra", false},
            {"Missing", nullptr, "skins/Quorne", true},
            {nullptr, nullptr, "skins/Quorne", false},
            {nullptr, "LUMBRA1280x800", "skins/Lumbra", false},
            {nullptr, "oldTessit", "developer_skins/Tessit", false},
            {nullptr, "quorne-wide", "skins/Quorne", false},
            {nullptr, "Other", "skins/Quorne", false},
            {"", "", "skins/Quorne", false},
            // "skins" wins over "developer_skins".
            {"Both", nullptr, "skins/Both", false},
            {"Tessit", nullptr, "developer_skins/Tessit", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.resizable ? c.resizable : "-") + " " + (c.old ? c.old : "-"));
        setSkins(c.resizable, c.old);
        // Made anew for each row and before the loader, so the count covers this row alone,
        // including messages from the loader's constructor.
        MessageCapture capture;
        LogLevelScope debug(3);
        const SkinLoader loader(m_pConfig);
        EXPECT_EQ(skinPath(c.path), loader.getConfiguredSkinPath());
        EXPECT_EQ(c.fallback ? 1 : 0,
                capture.count(QStringLiteral("Could not find the user's configured skin.")));
    }
}

TEST_F(SkinLoaderTest, NoDefaultSkinLoadsNothing) {
    // Takes away the fallback itself, so "Missing" has nowhere left to go.
    ASSERT_TRUE(QDir(skinPath("skins/Quorne")).removeRecursively());
    setSkins("Missing", nullptr);
    const SkinLoader loader(m_pConfig);
    EXPECT_TRUE(loader.getConfiguredSkinPath().isEmpty());
    EXPECT_TRUE(loader.getSkinPath(QStringLiteral("Quorne")).isNull());
    QWidget parent;
    // Another skin is still found, so the null result above concerns the removed one only.
    EXPECT_FALSE(loader.getSkinPath(QStringLiteral("Lumbra")).isNull());
    SkinLoader mutableLoader(m_pConfig);
    EXPECT_FALSE(mutableLoader.loadConfiguredSkin(
            &parent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // A failed load must not leave half-built widgets under the caller's parent.
    EXPECT_TRUE(parent.children().isEmpty());
}

TEST_F(SkinLoaderTest, LoadsTheConfiguredSkin) {
    setSkins("Lumbra", nullptr);
    SkinLoader loader(m_pConfig);
    QWidget parent;
    QWidget* pSkin = loader.loadConfiguredSkin(
            &parent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(pSkin);
    // The parent owns the loaded skin and deletes it when it goes out of scope.
    EXPECT_EQ(&parent, pSkin->parentWidget());
    EXPECT_TRUE(parent.findChild<QWidget*>(QStringLiteral("skins/Lumbra")));
}

// A skin that cannot be read or is refused gives way to the default skin,
// and the loader says why; a default skin that fails gives nothing.
TEST_F(SkinLoaderTest, RefusedSkinFallsBackOnTheDefault) {
    {
        // The block closes the file, which flushes the new contents to disk before the loader
        // reads them.
        QFile file(QDir(skinPath("skins/Lumbra")).filePath(QStringLiteral("skin.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<!DOCTYPE skin [<!ENTITY e \"x\">]><skin><Label><ObjectName>&e;"
                   "</ObjectName></Label></skin>");
    }
    setSkins("Lumbra", nullptr);
    SkinLoader loader(m_pConfig);
    QWidget parent;
    MessageCapture capture;
    QWidget* pSkin = loader.loadConfiguredSkin(
            &parent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(pSkin);
    EXPECT_TRUE(parent.findChild<QWidget*>(QStringLiteral("skins/Quorne")));
    // Column 16 is the opening bracket: "<!DOCTYPE skin " takes up 15 characters.
    const QString reason = QDir(skinPath("skins/Lumbra")).filePath(QStringLiteral("skin.xml")) +
            QStringLiteral(": XML document type declares entities or attribute defaults (an "
                           "internal subset), which are not read at line 1, column 16");
    EXPECT_EQ(reason, loader.lastError());
    EXPECT_EQ(1, capture.count(QStringLiteral("Skin not loaded: ") + reason));

    // The default skin itself refused: nothing, and the reason.
    setSkins("Quorne", nullptr);
    {
        QFile file(QDir(skinPath("skins/Quorne")).filePath(QStringLiteral("skin.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 300 elements inside the root make 301 levels, past the limit of 256. They are never
        // closed either, so the expected message also requires the depth to be reported before the
        // mismatched end tag.
        file.write("<skin>" + QByteArray("<n>").repeated(300) + "</skin>");
    }
    QWidget otherParent;
    EXPECT_FALSE(loader.loadConfiguredSkin(
            &otherParent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(loader.lastError().contains(
            QStringLiteral("XML elements nested deeper than 256 levels")));

    // A skin that loads clears the reason.
    setSkins("Tessit", nullptr);
    EXPECT_TRUE(loader.loadConfiguredSkin(
            &otherParent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(loader.lastError().isEmpty());
}

// A skin whose load an earlier run never finished is left out until it is
// taken back: the default skin comes, and the reason names the file and
// the way back. The default skin is never left out; a load that ends
// leaves no mark.
TEST_F(SkinLoaderTest, ASkinARunEndedInIsLeftOutUntilTakenBack) {
    using saferefusals::Kind;
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    // Replaces the fixture's settings with a file in a real directory. The mark below is made for
    // that same directory, which is how takeMark, given only the settings, finds it.
    m_pConfig = UserSettingsPointer::create(settings.filePath(QStringLiteral("tarvo.cfg")));
    const tarvo::LoadMark mark(settings.path(), Kind::Skin);
    setSkins("Lumbra", nullptr);
    SkinLoader loader(m_pConfig);
    QWidget parent;
    ASSERT_TRUE(loader.loadConfiguredSkin(
            &parent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(parent.findChild<QWidget*>(QStringLiteral("skins/Lumbra")));
    // The load has finished, so its mark must be gone; one left behind would look like a run that
    // ended midway.
    EXPECT_TRUE(mark.found().isEmpty());

    // The run ended while it loaded Lumbra.
    ASSERT_TRUE(mark.set(skinPath("skins/Lumbra")));
    // Plays the next start of the program: takeMark returns the marked path and turns the mark
    // into a refusal. The configuration still names Lumbra, yet the path below becomes the
    // default's.
    ASSERT_EQ(skinPath("skins/Lumbra"), saferefusals::takeMark(m_pConfig, Kind::Skin));
    EXPECT_EQ(skinPath("skins/Quorne"), loader.getConfiguredSkinPath());
    QWidget refusedParent;
    ASSERT_TRUE(loader.loadConfiguredSkin(
            &refusedParent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(refusedParent.findChild<QWidget*>(QStringLiteral("skins/Quorne")));
    EXPECT_FALSE(refusedParent.findChild<QWidget*>(QStringLiteral("skins/Lumbra")));
    EXPECT_TRUE(loader.lastError().startsWith(
            QDir(skinPath("skins/Lumbra")).filePath(QStringLiteral("skin.xml")) +
            QStringLiteral(": an earlier run ended while loading this skin")))
            << loader.lastError().toStdString();
    EXPECT_TRUE(loader.lastError().contains(QStringLiteral("choose it again")));

    // The default skin refused too: it still loads, with no reason.
    setSkins("Quorne", nullptr);
    ASSERT_TRUE(mark.set(skinPath("skins/Quorne")));
    saferefusals::takeMark(m_pConfig, Kind::Skin);
    QWidget defaultParent;
    ASSERT_TRUE(loader.loadConfiguredSkin(
            &defaultParent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(defaultParent.findChild<QWidget*>(QStringLiteral("skins/Quorne")));
    EXPECT_TRUE(loader.lastError().isEmpty());

    // Taken back, Lumbra loads again.
    setSkins("Lumbra", nullptr);
    // Takes the same absolute path that was marked. The loader made at the start is used again, so
    // the change must reach it through the shared settings.
    EXPECT_TRUE(saferefusals::takeBack(m_pConfig, Kind::Skin, skinPath("skins/Lumbra")));
    QWidget backParent;
    ASSERT_TRUE(loader.loadConfiguredSkin(
            &backParent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(backParent.findChild<QWidget*>(QStringLiteral("skins/Lumbra")));
    EXPECT_TRUE(loader.lastError().isEmpty());
}

TEST_F(SkinLoaderTest, PreviewOrPlaceholder) {
    // Only sizes are compared, so 64 by 32 identifies the saved picture.
    QImage preview(64, 32, QImage::Format_RGB32);
    preview.fill(Qt::green);
    ASSERT_TRUE(preview.save(
            QDir(skinPath("skins/Lumbra")).filePath(QStringLiteral("preferences_preview_screenshot.png"))));
    const QImage placeholder(QStringLiteral(":/images/skin_preview_placeholder.png"));
    // Without this check a missing resource could pass unnoticed, since two null images have equal
    // sizes.
    ASSERT_FALSE(placeholder.isNull());
    const SkinLoader loader(m_pConfig);
    EXPECT_EQ(QSize(64, 32), loader.getSkinPreview(QStringLiteral("Lumbra")).size());
    // Quorne exists but has no preview file, and Nowhere has no directory at all; both get the
    // placeholder.
    for (const char* skin : {"Quorne", "Nowhere"}) {
        SCOPED_TRACE(skin);
        EXPECT_EQ(placeholder.size(), loader.getSkinPreview(QString::fromLatin1(skin)).size());
    }
}

} // namespace
