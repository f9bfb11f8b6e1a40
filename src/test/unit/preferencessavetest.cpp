#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "preferences/dialog/dlgpreferences.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "widget/wmainmenubar.h"

namespace {

class PreferencesSaveTest : public TarvoMainWindowFixture {
  protected:
    // The preferences window as the user opens it from the menu.
    DlgPreferences* openPreferences() {
        emit m_pWindow->mainMenuBar()->showPreferences();
        DlgPreferences* pDialog = m_pWindow->preferences();
        return pDialog && pDialog->isVisible() ? pDialog : nullptr;
    }

    // Picks the page by its name in the tree, as a click on it does.
    static bool choosePage(DlgPreferences* pDialog, const QString& name) {
        auto* pTree = pDialog->findChild<QTreeWidget*>(QStringLiteral("contentsTreeWidget"));
        if (!pTree) {
            return false;
        }
        const QList<QTreeWidgetItem*> items = pTree->findItems(name, Qt::MatchExactly);
        if (items.isEmpty()) {
            return false;
        }
        pTree->setCurrentItem(items.first());
        return true;
    }

    static bool press(DlgPreferences* pDialog, QDialogButtonBox::StandardButton which) {
        auto* pBox = pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* pButton = pBox ? pBox->button(which) : nullptr;
        if (!pButton || !pButton->isVisible()) {
            return false;
        }
        QTest::mouseClick(pButton, Qt::LeftButton);
        return true;
    }

    // What a start after a crash would read: the file on the disk.
    int storedValue(const ConfigKey& key) const {
        const UserSettings stored(config()->getFileName());
        return stored.getValue<int>(key, -1);
    }
};

// OK and Apply write the settings file before anything else happens, the
// settings that a page keeps in persistent controls too.
TEST_F(PreferencesSaveTest, OkAndApplyWriteTheSettingsFileAtOnce) {
    const ConfigKey cueMode(QStringLiteral("[Controls]"), QStringLiteral("CueDefault"));
    const ConfigKey monoMixdown(QStringLiteral("[Master]"), QStringLiteral("mono_mixdown"));
    makeWindow()->show();

    DlgPreferences* pDialog = openPreferences();
    ASSERT_NE(nullptr, pDialog);
    ASSERT_TRUE(choosePage(pDialog, QStringLiteral("Decks")));
    auto* pCueMode = pDialog->findChild<QComboBox*>(QStringLiteral("cueModeComboBox"));
    ASSERT_NE(nullptr, pCueMode);
    ASSERT_TRUE(pCueMode->isVisible());
    const int denon = pCueMode->findText(QStringLiteral("Denon mode"));
    ASSERT_GE(denon, 0);
    pCueMode->setCurrentIndex(denon);
    ASSERT_NE(pCueMode->itemData(denon).toInt(), storedValue(cueMode));
    ASSERT_TRUE(press(pDialog, QDialogButtonBox::Ok));
    EXPECT_FALSE(pDialog->isVisible());
    EXPECT_EQ(pCueMode->itemData(denon).toInt(), storedValue(cueMode));

    // Apply keeps the window open and writes the file too.
    pDialog = openPreferences();
    ASSERT_NE(nullptr, pDialog);
    ASSERT_TRUE(choosePage(pDialog, QStringLiteral("Sound Hardware")));
    auto* pOutputMode =
            pDialog->findChild<QComboBox*>(QStringLiteral("masterOutputModeComboBox"));
    ASSERT_NE(nullptr, pOutputMode);
    ASSERT_TRUE(pOutputMode->isVisible());
    const int mono = pOutputMode->findText(QStringLiteral("Mono"));
    ASSERT_GE(mono, 0);
    pOutputMode->setCurrentIndex(mono);
    EXPECT_NE(1, storedValue(monoMixdown));
    ASSERT_TRUE(press(pDialog, QDialogButtonBox::Apply));
    EXPECT_TRUE(pDialog->isVisible());
    EXPECT_EQ(1, storedValue(monoMixdown));
    EXPECT_EQ(pCueMode->itemData(denon).toInt(), storedValue(cueMode));
    ASSERT_TRUE(press(pDialog, QDialogButtonBox::Cancel));
}

} // namespace
