/*
 * Checks the interface preferences page on two levels: whether a skin fits a screen, and how the
 * page's choices travel between its widgets and the stored settings. The fit tests call the size
 * check on small written files, then lay out real main windows at given screen sizes and look for
 * misplaced controls. The page tests share a fixture that holds a temporary skin directory, a
 * settings object and a skin loader. Settings are stored first, since the page is expected to show
 * them as soon as it is made. Changes then go through the widgets and reach the settings on Apply.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "preferences/dialog/dlgprefinterface.h"
#include "preferences/saferefusals.h"
#include "skin/legacy/skinloader.h"
#include "test/unit/screenshot.h"
#include "test/unit/settingsentries.h"
#include "test/unit/skinfit.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "widget/wlibrary.h"
#include "util/cmdlineargs.h"

namespace {

// The page as shown once its pending layout requests are handled.
QImage grabLaidOut(QWidget* pPage) {
    // Showing or hiding a child widget only posts a layout request, so a grab taken at once could
    // still draw the old geometry.
    QApplication::processEvents();
    return pPage->grab().toImage();
}

// Creates the missing parent directories first, because QFile does not. A file that cannot be
// opened is recorded as a non-fatal failure and the path is returned all the same, so callers run
// on and their own checks fail too. The QFile destructor closes and flushes the content before the
// caller reads it.
QString writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << qPrintable(path);
        return path;
    }
    file.write(content);
    return path;
}

// The skin fit checks; the window's tests lay out the project skin's main
// window.
class DlgPrefInterfaceFitTest : public TarvoMainWindowFixture {};

// Each size is compared on its own, and an equal size still fits: 1920 x 1080 passes for a minimum
// of 1920, 1080, while 1919 x 1080 and 1920 x 1079 each fail by one pixel.
TEST_F(DlgPrefInterfaceFitTest, TheFirstMinimumSizeLineDecides) {
    QTemporaryDir dir;
    struct Case {
        const char* content;
        QSize screen;
        bool fits;
    };
    const char* kFullHd = "<skin>\n  <MinimumSize>1920, 1080</MinimumSize>\n</skin>\n";
    const Case cases[] = {
            {kFullHd, {1920, 1080}, true},
            {kFullHd, {2560, 1440}, true},
            {kFullHd, {1366, 768}, false},
            {kFullHd, {1919, 1080}, false},
            {kFullHd, {1920, 1079}, false},
            // Any number of spaces after the comma.
            {"<MinimumSize>1024,768</MinimumSize>", {1024, 768}, true},
            {"<MinimumSize>1024,    768</MinimumSize>", {1023, 768}, false},
            // Only the first matching line counts.
            {"<MinimumSize>800, 600</MinimumSize>\n<MinimumSize>4000, 4000</MinimumSize>",
                    {800, 600},
                    true},
            // Larger than any integer: larger than the screen.
            {"<MinimumSize>99999999999999, 10</MinimumSize>", {1920, 1080}, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // The counter gives every case a file of its own, skin0.xml, skin1.xml and so on, so no
        // case reads content left by the one before.
        const QString path = writeFile(dir.filePath(QStringLiteral("skin%1.xml").arg(i++)),
                QByteArray(c.content));
        // The name would fit anywhere: the file decides.
        EXPECT_EQ(c.fits, DlgPrefInterface::skinFitsScreen(path, "Plain", c.screen));
    }
}

// Runs one table against a file that has no minimum size and against a path that does not exist,
// as both have to fall back to the name. In "Deere1920x1080-WXGA" the numbers around the "x" give
// 1920 by 1080 and the text after them is ignored, so 1366 x 768 is too small.
TEST_F(DlgPrefInterfaceFitTest, WithoutAMinimumSizeTheNameDecides) {
    QTemporaryDir dir;
    // The Size element must not be taken for a minimum: 1,1 would fit every screen in the table,
    // and the cases that expect false would then fail.
    const QString noSize = writeFile(dir.filePath("nosize.xml"), "<skin><Size>1,1</Size></skin>");
    const QString missing = dir.filePath("missing/skin.xml");
    struct Case {
        const char* name;
        QSize screen;
        bool fits;
    };
    const Case cases[] = {
            {"Name1280x800", {1280, 800}, true},
            {"Name1280x800", {1279, 800}, false},
            {"Name1280x800", {1280, 799}, false},
            {"Deere1920x1080-WXGA", {1920, 1080}, true},
            {"Deere1920x1080-WXGA", {1366, 768}, false},
            // A name without digits always fits.
            {"Plain", {1, 1}, true},
            // No "x": the number is the width, the height counts as 0.
            {"Skin3000", {2999, 1}, false},
            {"Skin3000", {3000, 1}, true},
            // Not numbers: 0.
            {"Odd12xabc9", {12, 1}, true},
    };
    for (const QString& file : {noSize, missing}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.fits, DlgPrefInterface::skinFitsScreen(file, c.name, c.screen));
        }
    }
}

// The project skin's window laid out on small screens: its minimum size
// within the screen (inside a window manager's frame), and every control of
// the decks, the mixer and the panes inside the window, at 100 % on
// 1366 x 768 and 1280 x 800 and at 75 % on 1024 x 600.
TEST_F(DlgPrefInterfaceFitTest, TheProjectSkinFitsASmallScreen) {
    struct Case {
        QSize screen;
        double scale;
    };
    const Case cases[] = {{{1366, 768}, 1.0}, {{1280, 800}, 1.0}, {{1024, 600}, 0.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 at %3")
                             .arg(c.screen.width())
                             .arg(c.screen.height())
                             .arg(c.scale)
                             .toStdString());
        // The scale is stored before the window is made, so that the skin is built with it.
        skinfit::setScale(config(), c.scale);
        TarvoMainWindow* pWindow = makeWindow();
        ASSERT_NE(nullptr, pWindow->skinView());
        skinfit::layOut(pWindow, c.screen);
        // The window manager's frame takes part of the screen, so the window itself may only be as
        // large as what is left.
        const QSize usable = c.screen - skinfit::kFrame;
        EXPECT_LE(pWindow->minimumSize().width(), usable.width());
        EXPECT_LE(pWindow->minimumSize().height(), usable.height());
        // Qt does not make a widget smaller than its minimum size, so a skin that needs more room
        // would leave the window larger than the usable area.
        EXPECT_EQ(usable, pWindow->size());
        for (const auto* pControls :
                {&skinfit::kDeckControls, &skinfit::kMixerControls, &skinfit::kPaneControls}) {
            const QStringList failures = skinfit::misplacedControls(pWindow, *pControls);
            EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("\n")).toStdString();
        }
        // Every pane of the library with its buttons, shown in turn.
        auto* pLibrary = pWindow->skinView()->findChild<WLibrary*>();
        ASSERT_NE(nullptr, pLibrary);
        for (int i = 0; i < pLibrary->count(); ++i) {
            // Only the current pane is shown, and a pane may not have its final geometry until it
            // has been current once. Handling the events after the switch lets its layout run
            // before the buttons are measured.
            pLibrary->setCurrentIndex(i);
            QApplication::processEvents();
            QWidget* pPane = pLibrary->currentWidget();
            for (const QAbstractButton* pButton : pPane->findChildren<QAbstractButton*>()) {
                // isVisibleTo() asks whether the button would show if the window did, so the check
                // does not depend on the window being on screen. Buttons hidden by their pane, and
                // those without a text, are left out.
                if (!pButton->isVisibleTo(pWindow) || pButton->text().isEmpty()) {
                    continue;
                }
                const QString failure = skinfit::misplaced(pButton, pWindow);
                EXPECT_TRUE(failure.isEmpty())
                        << pPane->metaObject()->className() << " \""
                        << pButton->text().toStdString() << "\": " << failure.toStdString();
            }
        }
        if (c.screen == QSize(1366, 768)) {
            saveScreenshot(pWindow->grab().toImage(), QStringLiteral("fit-1366x768"));
        }
        // The window goes before the next case stores another scale and makes its own. pWindow,
        // pLibrary and the controls found below them must not be used after this.
        m_pWindow.reset();
    }
}

// On a large screen the skin fills the window: the library and the
// waveforms take the room.
TEST_F(DlgPrefInterfaceFitTest, TheProjectSkinGrowsOnALargeScreen) {
    // Lays out one window twice and compares the sizes. From 1366 x 768 to 1920 x 1080 there are
    // 554 more pixels in width and 312 in height. The table has to gain more than 400 and 200 of
    // them, and the waveform more than 200 in width, so the new room cannot end up as empty
    // margins.
    skinfit::setScale(config(), 1.0);
    TarvoMainWindow* pWindow = makeWindow();
    ASSERT_NE(nullptr, pWindow->skinView());
    skinfit::layOut(pWindow, QSize(1366, 768));
    const QWidget* pTable = pWindow->skinView()->findChild<QWidget*>(QStringLiteral("LibraryTable"));
    const QWidget* pWaveform = pWindow->skinView()->findChild<QWidget*>(QStringLiteral("Waveform"));
    ASSERT_NE(nullptr, pTable);
    ASSERT_NE(nullptr, pWaveform);
    // Copies of the sizes are needed, as the pointers lead to the same widgets that the second
    // layout enlarges.
    const QSize smallTable = pTable->size();
    const QSize smallWaveform = pWaveform->size();
    skinfit::layOut(pWindow, QSize(1920, 1080));
    EXPECT_EQ(pWindow->width(), pWindow->skinView()->width());
    EXPECT_GT(pTable->width(), smallTable.width() + 400);
    EXPECT_GT(pTable->height(), smallTable.height() + 200);
    EXPECT_GT(pWaveform->width(), smallWaveform.width() + 200);
    const QStringList failures = skinfit::misplacedControls(pWindow, skinfit::kDeckControls);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("\n")).toStdString();
    saveScreenshot(pWindow->grab().toImage(), QStringLiteral("fit-1920x1080"));
}

// Skins of a resource directory of its own, settings on a file.
class DlgPrefInterfaceTest : public testing::Test {
  protected:
    // Points the process-wide command line at the temporary resource directory before the loader
    // is made, so skins are looked up there. The four skins cover the ways a size can be known:
    // Wide states a minimum in its file, Tiny640x480 and Big3840x2160 carry one in their names,
    // and Quorne has neither and fits every screen. They also differ in their schemes: Quorne has
    // two, Tiny640x480 one, the others none.
    DlgPrefInterfaceTest() {
        CommandLineArgs::instance().parse(
                {QStringLiteral("tarvo"), QStringLiteral("--resourcePath"), m_resources.path()});
        addSkin("Quorne",
                "<skin><Schemes><Scheme><Name>Slate</Name></Scheme>"
                "<Scheme><Name>Ember</Name></Scheme></Schemes><Size>640,480</Size></skin>");
        addSkin("Wide", "<skin>\n<MinimumSize>1920, 1080</MinimumSize>\n</skin>\n");
        addSkin("Tiny640x480", "<skin><Schemes><Scheme><Name>Dark</Name></Scheme></Schemes></skin>");
        addSkin("Big3840x2160", "<skin/>");
        m_fileName = m_settings.filePath("interface.cfg");
        m_pConfig = UserSettingsPointer(new UserSettings(m_fileName));
        m_pLoader = std::make_unique<SkinLoader>(m_pConfig);
    }
    ~DlgPrefInterfaceTest() override {
        // CommandLineArgs is one object for the whole test program. Parsing a line without a
        // resource path keeps later tests from looking into the directory that is removed with
        // this fixture.
        CommandLineArgs::instance().parse({QStringLiteral("tarvo")});
    }

    void addSkin(const char* name, const char* xml) {
        writeFile(m_resources.filePath(QStringLiteral("skins/%1/skin.xml").arg(name)), xml);
    }
    QString setting(const char* item) const {
        return m_pConfig->getValueString(ConfigKey("[Config]", item));
    }
    void setSetting(const char* item, const QString& value) {
        m_pConfig->setValue(ConfigKey("[Config]", item), value);
    }
    static QStringList items(const QComboBox* pBox) {
        QStringList texts;
        for (int i = 0; i < pBox->count(); ++i) {
            texts.append(pBox->itemText(i));
        }
        return texts;
    }
    // The same rule as in skinFitsScreen(), applied to the real primary screen, so the expected
    // warning is worked out for whatever display the tests run on.
    static bool fitsThisScreen(const QSize& size) {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        return size.width() <= screen.width() && size.height() <= screen.height();
    }

    // Members are destroyed in reverse order, so the loader and the settings go before the
    // directories they work on. A page made in a test is a local variable and is gone before any
    // of them, which matters because it holds the loader as a raw pointer.
    QTemporaryDir m_resources;
    QTemporaryDir m_settings;
    QString m_fileName;
    UserSettingsPointer m_pConfig;
    std::unique_ptr<SkinLoader> m_pLoader;
};

TEST_F(DlgPrefInterfaceTest, SkinsAndTheirSchemesAreListed) {
    setSetting("ResizableSkin", "Quorne");
    setSetting("Scheme", "Ember");
    DlgPrefInterface page(nullptr, m_pConfig, m_pLoader.get());
    page.resize(page.sizeHint().expandedTo(QSize(600, 640)));
    // isVisible() is false for every child of a hidden page, so without this call the check that
    // the warning is hidden would pass whatever the page did.
    page.show();
    // The skins come sorted by name, not in the order the fixture added them. The schemes below
    // keep the order of the skin file, with Slate before Ember.
    EXPECT_EQ(QStringList({"Big3840x2160", "Quorne", "Tiny640x480", "Wide"}),
            items(page.ComboBoxSkinconf));
    EXPECT_EQ(QString("Quorne"), page.ComboBoxSkinconf->currentText());
    EXPECT_TRUE(page.ComboBoxSchemeconf->isEnabled());
    EXPECT_EQ(QStringList({"Slate", "Ember"}), items(page.ComboBoxSchemeconf));
    EXPECT_EQ(QString("Ember"), page.ComboBoxSchemeconf->currentText());
    EXPECT_FALSE(page.warningLabel->isVisible());
    EXPECT_FALSE(page.rebootNeeded());
    // The skin directories hold nothing but skin.xml, so the preview has to show something even
    // for a skin without a picture of its own.
    EXPECT_FALSE(page.skinPreview->pixmap(Qt::ReturnByValue).isNull());
    saveScreenshot(grabLaidOut(&page), "dlgprefinterface");

    // A skin without schemes says so.
    page.ComboBoxSkinconf->setCurrentText("Wide");
    EXPECT_FALSE(page.ComboBoxSchemeconf->isEnabled());
    EXPECT_EQ(QStringList({"This skin does not support color schemes"}),
            items(page.ComboBoxSchemeconf));
    EXPECT_EQ(0, page.ComboBoxSchemeconf->currentIndex());
    // One without the configured scheme shows its first.
    page.ComboBoxSkinconf->setCurrentText("Tiny640x480");
    EXPECT_EQ(QStringList({"Dark"}), items(page.ComboBoxSchemeconf));
    EXPECT_EQ(QString("Dark"), page.ComboBoxSchemeconf->currentText());
}

TEST_F(DlgPrefInterfaceTest, TheWarningShowsForSkinsLargerThanTheScreen) {
    setSetting("ResizableSkin", "Quorne");
    DlgPrefInterface page(nullptr, m_pConfig, m_pLoader.get());
    page.resize(page.sizeHint().expandedTo(QSize(600, 640)));
    page.show();
    struct Case {
        const char* skin;
        QSize minimum;
    };
    // Each entry differs from the skin selected before it, so every step is a real change of the
    // combo box. Quorne comes last with a minimum of 0 x 0, which fits every screen, and so checks
    // that the warning goes away again after a skin that may have raised it.
    for (const Case& c : {Case{"Wide", {1920, 1080}}, Case{"Tiny640x480", {640, 480}},
                 Case{"Big3840x2160", {3840, 2160}}, Case{"Quorne", {0, 0}}}) {
        SCOPED_TRACE(c.skin);
        page.ComboBoxSkinconf->setCurrentText(c.skin);
        EXPECT_EQ(!fitsThisScreen(c.minimum), page.warningLabel->isVisible());
        if (QLatin1String(c.skin) == QLatin1String("Wide")) {
            saveScreenshot(grabLaidOut(&page), "dlgprefinterface-wide");
        }
    }
}

TEST_F(DlgPrefInterfaceTest, OnlyARealChangeAsksForARebuild) {
    setSetting("ResizableSkin", "Quorne");
    setSetting("Scheme", "Slate");
    setSetting("ScaleFactorAuto", "0");
    DlgPrefInterface page(nullptr, m_pConfig, m_pLoader.get());
    // Counts the requests to rebuild the main window, which are expected from Apply and not from
    // the changes themselves.
    QSignalSpy reloads(&page, &DlgPrefInterface::rebootTarvoView);

    // The same skin again.
    page.slotSetSkin(page.ComboBoxSkinconf->currentIndex());
    EXPECT_FALSE(page.rebootNeeded());
    // Another skin and back.
    page.ComboBoxSkinconf->setCurrentText("Wide");
    // The need for a rebuild is a comparison with the applied state, not a flag that stays set
    // once something was touched: going back to Quorne clears it.
    EXPECT_TRUE(page.rebootNeeded());
    page.ComboBoxSkinconf->setCurrentText("Quorne");
    EXPECT_FALSE(page.rebootNeeded());
    // Tool tips need no rebuild.
    page.radioButtonTooltipsOff->setChecked(true);
    // The stored numbers do not follow the order of the choices: 0 is off, 1 is library and skin,
    // 2 is the library alone.
    EXPECT_EQ(0, page.tooltipMode());
    page.radioButtonTooltipsLibrary->setChecked(true);
    EXPECT_EQ(2, page.tooltipMode());
    page.radioButtonTooltipsLibraryAndSkin->setChecked(true);
    EXPECT_EQ(1, page.tooltipMode());
    EXPECT_FALSE(page.rebootNeeded());
    page.slotApply();
    EXPECT_EQ(0, reloads.count());

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The order matters, as each case starts from what the one before applied. The scheme has to
    // change while Quorne is still selected, since Wide has no schemes. Automatic scaling starts
    // off, so only switching it on first makes switching it off a change.
    const Case cases[] = {
            {"scheme", [&] { page.ComboBoxSchemeconf->setCurrentText("Ember"); }},
            {"scale", [&] { page.spinBoxScaleFactor->setValue(125); }},
            {"automatic scale on", [&] { page.checkBoxScaleFactorAuto->setChecked(true); }},
            {"automatic scale off", [&] { page.checkBoxScaleFactorAuto->setChecked(false); }},
            {"skin", [&] { page.ComboBoxSkinconf->setCurrentText("Wide"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the signals of earlier cases, so that the count below is this case's own and has
        // to be exactly one.
        reloads.clear();
        c.change();
        EXPECT_TRUE(page.rebootNeeded());
        page.slotApply();
        EXPECT_EQ(1, reloads.count());
        // Apply makes the current choices the new ones to compare with. Without that, the next
        // case would find a rebuild needed before it changed anything.
        EXPECT_FALSE(page.rebootNeeded());
    }
    // The box counts in percent and the setting is a factor: 125 / 100 gives 1.25. The value also
    // has to outlast automatic scaling being switched on and off in the later cases.
    EXPECT_DOUBLE_EQ(1.25, page.scaleFactor());
    EXPECT_EQ(QString("1.25"), setting("ScaleFactor"));
    EXPECT_EQ(QString("Wide"), setting("ResizableSkin"));
    // The applied skin is the one to compare with from now on.
    page.ComboBoxSkinconf->setCurrentText("Quorne");
    EXPECT_TRUE(page.rebootNeeded());
}

// A skin left out since a run ended in its load shows as the default; the
// user choosing it again takes it back, and the other refusals stay.
TEST_F(DlgPrefInterfaceTest, ChoosingARefusedSkinAgainTakesItBack) {
    using saferefusals::Kind;
    const QString wide = m_pLoader->getSkinPath(QStringLiteral("Wide"));
    const QString tiny = m_pLoader->getSkinPath(QStringLiteral("Tiny640x480"));
    setSetting("ResizableSkin", "Wide");
    for (const QString& path : {wide, tiny}) {
        // Plays a run that ended while loading this skin: the mark is set, then taken as the next
        // start would do, which turns it into a refusal. The pair runs once per skin, so that two
        // refusals exist and the test can tell lifting one from lifting all.
        ASSERT_TRUE(tarvo::LoadMark(m_settings.path(), Kind::Skin).set(path));
        saferefusals::takeMark(m_pConfig, Kind::Skin);
    }
    DlgPrefInterface page(nullptr, m_pConfig, m_pLoader.get());
    page.slotUpdate();
    // The setting still names Wide, but the page shows the skin that is really used instead.
    EXPECT_EQ(QStringLiteral("Quorne"), page.ComboBoxSkinconf->currentText());
    QSignalSpy reloads(&page, &DlgPrefInterface::rebootTarvoView);
    // The page shows Quorne, so this counts as a change and asks for a rebuild, although the
    // stored name was Wide all along.
    page.ComboBoxSkinconf->setCurrentText(QStringLiteral("Wide"));
    page.slotApply();
    EXPECT_EQ(1, reloads.count());
    EXPECT_FALSE(saferefusals::isRefused(m_pConfig, Kind::Skin, wide));
    EXPECT_TRUE(saferefusals::isRefused(m_pConfig, Kind::Skin, tiny));
    // Dropping the refusal is what makes the loader follow the setting again.
    EXPECT_EQ(wide, m_pLoader->getConfiguredSkinPath());
}

// The stored factor is still read while automatic scaling is on, 1.5 showing as 150 %, but the box
// cannot be edited. Switching automatic scaling off unlocks it with that value kept.
TEST_F(DlgPrefInterfaceTest, AutomaticScalingLocksTheSpinBox) {
    setSetting("ScaleFactorAuto", "1");
    setSetting("ScaleFactor", "1.5");
    DlgPrefInterface page(nullptr, m_pConfig, m_pLoader.get());
    EXPECT_TRUE(page.checkBoxScaleFactorAuto->isChecked());
    EXPECT_FALSE(page.spinBoxScaleFactor->isEnabled());
    EXPECT_DOUBLE_EQ(150.0, page.spinBoxScaleFactor->value());
    page.checkBoxScaleFactorAuto->setChecked(false);
    EXPECT_TRUE(page.spinBoxScaleFactor->isEnabled());
    EXPECT_DOUBLE_EQ(1.5, page.scaleFactor());
}

// Without an entry the main window would keep the screen saver while the
// page shows "while a deck plays": the page stores what it shows, and only
// that; Apply then changes nothing.
TEST_F(DlgPrefInterfaceTest, AFreshStoreGetsTheScreenSaverModeShown) {
    // Taken before the page exists, because it is making the page, not Apply, that has to add the
    // entry.
    const auto fresh = settingsEntries(m_pConfig);
    DlgPrefInterface page(nullptr, m_pConfig, m_pLoader.get());
    // The mode is the data of the entry, which need not be equal to its index in the box.
    EXPECT_EQ(2, page.comboBoxScreensaver->currentData().toInt());
    const auto made = settingsEntries(m_pConfig);
    EXPECT_EQ(QStringList({"[Config] InhibitScreensaver"}), changedSettings(fresh, made));
    EXPECT_EQ(QString("2"), setting("InhibitScreensaver"));
    page.slotApply();
    EXPECT_EQ(QStringList(), changedSettings(made, settingsEntries(m_pConfig)));
}

// Follows the page through a full round: load, Apply without changes, edit, Apply, reset, Apply.
// Snapshots of all entries are compared rather than single keys, so a write to a key the page has
// no business with is noticed as well.
TEST_F(DlgPrefInterfaceTest, ApplyWritesItsKeysAndResetGivesDefaults) {
    setSetting("ResizableSkin", "Tiny640x480");
    setSetting("Scheme", "Dark");
    setSetting("Tooltips", "2");
    setSetting("ScaleFactor", "0.75");
    setSetting("ScaleFactorAuto", "0");
    setSetting("InhibitScreensaver", "1");
    setSetting("StartInFullscreen", "1");
    setSetting("Locale", "de");
    // A setting that this page does not show. It must be missing from the list of changed entries
    // below.
    m_pConfig->setValue(ConfigKey("[Library]", "RowHeight"), 25);
    DlgPrefInterface page(nullptr, m_pConfig, m_pLoader.get());
    EXPECT_EQ(QString("Tiny640x480"), page.ComboBoxSkinconf->currentText());
    EXPECT_TRUE(page.radioButtonTooltipsLibrary->isChecked());
    EXPECT_DOUBLE_EQ(75.0, page.spinBoxScaleFactor->value());
    EXPECT_EQ(1, page.comboBoxScreensaver->currentData().toInt());
    EXPECT_TRUE(page.checkBoxStartFullScreen->isChecked());
    EXPECT_EQ(QString("de"), page.ComboBoxLocale->currentData().toString());
    // Taken after the page is made, so the comparison below sees the effect of Apply alone.
    const auto loaded = settingsEntries(m_pConfig);

    // Applied unchanged, every value reads as it was.
    page.slotApply();
    EXPECT_EQ(QStringList(), changedSettings(loaded, settingsEntries(m_pConfig)));

    page.ComboBoxSkinconf->setCurrentText("Quorne");
    page.ComboBoxSchemeconf->setCurrentText("Ember");
    page.radioButtonTooltipsOff->setChecked(true);
    page.spinBoxScaleFactor->setValue(200);
    // Looks the mode up by its data, so the test does not depend on the order of the entries.
    page.comboBoxScreensaver->setCurrentIndex(page.comboBoxScreensaver->findData(0));
    page.checkBoxStartFullScreen->setChecked(false);
    page.ComboBoxLocale->setCurrentIndex(0);
    // Nothing is written before Apply.
    EXPECT_EQ(loaded, settingsEntries(m_pConfig));
    page.slotApply();
    const auto applied = settingsEntries(m_pConfig);
    // ScaleFactorAuto is not in the list, as it was off before and stays off.
    EXPECT_EQ(QStringList({"[Config] InhibitScreensaver", "[Config] Locale",
                      "[Config] ResizableSkin", "[Config] ScaleFactor", "[Config] Scheme",
                      "[Config] StartInFullscreen", "[Config] Tooltips"}),
            changedSettings(loaded, applied));
    EXPECT_EQ(QString("Quorne"), setting("ResizableSkin"));
    EXPECT_EQ(QString("Ember"), setting("Scheme"));
    EXPECT_EQ(QString("0"), setting("Tooltips"));
    // 200 % becomes the factor 2, written without decimals.
    EXPECT_EQ(QString("2"), setting("ScaleFactor"));
    EXPECT_EQ(QString(""), setting("Locale"));
    // The values must also agree with those of the settings file, not just with the ones in
    // memory.
    EXPECT_EQ(applied, savedSettingsEntries(m_pConfig, m_fileName));

    // The defaults are checked on the page first and in the settings only after Apply.
    page.slotResetToDefaults();
    EXPECT_EQ(QString("Quorne"), page.ComboBoxSkinconf->currentText());
    EXPECT_EQ(QString("Slate"), page.ComboBoxSchemeconf->currentText());
    EXPECT_EQ(1, page.tooltipMode());
    EXPECT_TRUE(page.checkBoxScaleFactorAuto->isChecked());
    EXPECT_DOUBLE_EQ(100.0, page.spinBoxScaleFactor->value());
    EXPECT_EQ(2, page.comboBoxScreensaver->currentData().toInt());
    EXPECT_FALSE(page.checkBoxStartFullScreen->isChecked());
    page.slotApply();
    EXPECT_EQ(QString("Slate"), setting("Scheme"));
    EXPECT_EQ(QString("1"), setting("Tooltips"));
    EXPECT_EQ(QString("1"), setting("ScaleFactorAuto"));

    // A skin without schemes leaves the stored scheme alone.
    page.ComboBoxSkinconf->setCurrentText("Wide");
    page.slotApply();
    // The scheme box shows its notice about missing schemes at this point, and that text must not
    // be stored as if it were a scheme's name.
    EXPECT_EQ(QString("Slate"), setting("Scheme"));
}

TEST_F(DlgPrefInterfaceTest, StoredValuesThatAreNoChoiceSelectASafeOne) {
    struct Case {
        const char* skin;
        const char* tooltips;
        const char* scale;
        const char* screensaver;
        const char* locale;
        const char* skinShown;
        int tooltipsShown;
        double scaleShown;
        int screensaverShown;
    };
    // Numbers out of range and texts that are no number are treated differently for the scale.
    // "100" would be 10000 % and is held at 400, "0.01" would be 1 % and is raised to 50, while
    // "abc", "nan" and the negative "-2" give 100. Tool tip modes other than 0 to 2 become 1, and
    // screen saver modes that are no choice become 2.
    const Case cases[] = {
            {"Missing", "7", "abc", "9", "xx-YY", "Quorne", 1, 100.0, 2},
            {"", "-1", "-2", "abc", "", "Quorne", 1, 100.0, 2},
            {"Wide", "abc", "100", "-1", "de", "Wide", 1, 400.0, 2},
            {"Wide", "0", "0.01", "0", "de", "Wide", 0, 50.0, 0},
            {"Wide", "2", "nan", "2", "de", "Wide", 2, 100.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        // Every round overwrites the keys the table covers, so values of the round before cannot
        // carry over through the shared settings.
        setSetting("ResizableSkin", c.skin);
        setSetting("Tooltips", c.tooltips);
        setSetting("ScaleFactor", c.scale);
        setSetting("ScaleFactorAuto", "0");
        setSetting("InhibitScreensaver", c.screensaver);
        setSetting("Locale", c.locale);
        DlgPrefInterface page(nullptr, m_pConfig, m_pLoader.get());
        EXPECT_EQ(QString(c.skinShown), page.ComboBoxSkinconf->currentText());
        EXPECT_EQ(c.tooltipsShown, page.tooltipMode());
        EXPECT_DOUBLE_EQ(c.scaleShown, page.spinBoxScaleFactor->value());
        EXPECT_DOUBLE_EQ(c.scaleShown / 100.0, page.scaleFactor());
        EXPECT_EQ(c.screensaverShown, page.comboBoxScreensaver->currentData().toInt());
        for (const QComboBox* pBox : {page.ComboBoxSkinconf, page.ComboBoxSchemeconf,
                     page.comboBoxScreensaver, page.ComboBoxLocale}) {
            // An index of -1 is how a combo box says that nothing is selected, and currentData()
            // would then be invalid. Even the unknown locale "xx-YY" has to end on an existing
            // entry.
            EXPECT_GE(pBox->currentIndex(), 0);
            EXPECT_LT(pBox->currentIndex(), pBox->count());
        }
        // Showing a replacement for a bad value is not a change by the user: with "Missing" stored
        // and Quorne shown, the page must not ask for a rebuild as soon as it opens.
        EXPECT_FALSE(page.rebootNeeded());
    }
}

} // namespace
