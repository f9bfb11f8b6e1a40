#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <new>

#include "preferences/saferefusals.h"
#include "preferences/usersettings.h"
#include "util/loadmark.h"

namespace {

using tarvo::LoadMark;

class LoadMarkTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_settings.isValid());
        m_pConfig = UserSettingsPointer::create(m_settings.filePath(QStringLiteral("tarvo.cfg")));
    }

    // What a run that ends inside the scope (a crash, a kill) leaves: the
    // scope is made and never left.
    void endInsideScope(const LoadMark& mark, const QString& what) {
        alignas(LoadMark::Scope) static unsigned char storage[sizeof(LoadMark::Scope)];
        new (storage) LoadMark::Scope(mark, what);
    }

    QTemporaryDir m_settings;
    UserSettingsPointer m_pConfig;
};

// A scope marks while it lives, in a file of its kind; one left normally
// leaves nothing, one that a run never left is found by the next start.
TEST_F(LoadMarkTest, AScopeMarksUntilItIsLeft) {
    const LoadMark skin(m_settings.path(), LoadMark::Kind::Skin);
    const LoadMark preset(m_settings.path(), LoadMark::Kind::Preset);
    EXPECT_NE(skin.fileName(), preset.fileName());
    EXPECT_TRUE(skin.found().isEmpty());
    {
        const LoadMark::Scope marked(skin, QStringLiteral("/skins/Ünïcode Skin"));
        EXPECT_EQ(QStringLiteral("/skins/Ünïcode Skin"), skin.found());
        EXPECT_TRUE(preset.found().isEmpty());
        EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                QFileInfo(skin.fileName()).permissions() &
                        (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                QFileDevice::WriteGroup | QFileDevice::WriteOther));
    }
    EXPECT_TRUE(skin.found().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(skin.fileName()));
    // Only the mark is in the folder: no temporary file is left either.
    EXPECT_TRUE(QDir(m_settings.path()).entryList(QDir::Files).isEmpty());

    endInsideScope(preset, QStringLiteral("/presets/Pad.midi.xml"));
    EXPECT_EQ(QStringLiteral("/presets/Pad.midi.xml"),
            LoadMark(m_settings.path(), LoadMark::Kind::Preset).found());
    preset.clear();
    EXPECT_TRUE(preset.found().isEmpty());
}

// Without a settings folder nothing is written anywhere.
TEST_F(LoadMarkTest, WithoutASettingsFolderNothingIsMarked) {
    const LoadMark mark(QString(), LoadMark::Kind::Skin);
    EXPECT_FALSE(mark.set(QStringLiteral("/skins/A")));
    EXPECT_TRUE(mark.found().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("loading-skin.mark")));
}

// A mark found at start becomes a refusal that the settings file holds
// and the mark goes; refusals add up per kind and each is taken back on
// its own. Paths compare as the file they name, whatever they hold.
TEST_F(LoadMarkTest, AFoundMarkIsRefusedUntilTakenBack) {
    using saferefusals::Kind;
    const QString first = m_settings.filePath(QStringLiteral("skins/My \"Skin\"; [v2]"));
    const QString second = m_settings.filePath(QStringLiteral("skins/Other"));
    EXPECT_TRUE(saferefusals::takeMark(m_pConfig, Kind::Skin).isEmpty());
    EXPECT_TRUE(saferefusals::refused(m_pConfig, Kind::Skin).isEmpty());

    endInsideScope(LoadMark(m_settings.path(), Kind::Skin), first);
    EXPECT_EQ(first, saferefusals::takeMark(m_pConfig, Kind::Skin));
    EXPECT_TRUE(LoadMark(m_settings.path(), Kind::Skin).found().isEmpty());
    EXPECT_TRUE(saferefusals::isRefused(m_pConfig, Kind::Skin, first));
    EXPECT_TRUE(saferefusals::isRefused(
            m_pConfig, Kind::Skin, m_settings.filePath(QStringLiteral("skins/../skins/My \"Skin\"; [v2]/"))));
    EXPECT_FALSE(saferefusals::isRefused(m_pConfig, Kind::Preset, first));
    EXPECT_FALSE(saferefusals::isRefused(m_pConfig, Kind::Skin, second));
    // Written at once: a crash right after does not lose the refusal.
    {
        const UserSettingsPointer pStored =
                UserSettingsPointer::create(m_settings.filePath(QStringLiteral("tarvo.cfg")));
        EXPECT_EQ(QStringList{first}, saferefusals::refused(pStored, Kind::Skin));
    }

    endInsideScope(LoadMark(m_settings.path(), Kind::Skin), second);
    EXPECT_EQ(second, saferefusals::takeMark(m_pConfig, Kind::Skin));
    EXPECT_EQ((QStringList{first, second}), saferefusals::refused(m_pConfig, Kind::Skin));

    EXPECT_TRUE(saferefusals::takeBack(m_pConfig, Kind::Skin, first));
    EXPECT_FALSE(saferefusals::takeBack(m_pConfig, Kind::Skin, first));
    EXPECT_FALSE(saferefusals::isRefused(m_pConfig, Kind::Skin, first));
    EXPECT_TRUE(saferefusals::isRefused(m_pConfig, Kind::Skin, second));
    EXPECT_TRUE(saferefusals::takeBack(m_pConfig, Kind::Skin, second));
    EXPECT_FALSE(m_pConfig->exists(ConfigKey(QStringLiteral("[SafeStart]"), QStringLiteral("RefusedSkins"))));
}

// A refusal entry that someone edited into no list refuses nothing.
TEST_F(LoadMarkTest, AnEntryThatIsNoListRefusesNothing) {
    for (const char* text : {"", "/skins/A", "{\"a\": 1}", "[1, null, \"\"]", "[\"/skins/A\""}) {
        SCOPED_TRACE(text);
        m_pConfig->setValue(ConfigKey(QStringLiteral("[SafeStart]"), QStringLiteral("RefusedSkins")),
                QString::fromLatin1(text));
        EXPECT_TRUE(saferefusals::refused(m_pConfig, saferefusals::Kind::Skin).isEmpty());
        EXPECT_FALSE(saferefusals::isRefused(
                m_pConfig, saferefusals::Kind::Skin, QStringLiteral("/skins/A")));
    }
}

} // namespace
