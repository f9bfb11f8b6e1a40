/*
 * Shows the interface settings in the widgets, collects the user's changes and stores them on
 * Apply. slotUpdate fills the widgets and the pending members from the configuration; the
 * slotSet... handlers then carry later edits into those members, and slotApply writes them out.
 * The screen saver mode, full screen and language have no member and are read from their widgets
 * on Apply. m_bRebootTarvoView gathers whether the view has to be rebuilt, and slotApply turns it
 * into the signal. Picking a skin also refills the scheme box, so a skin has to be chosen before
 * its scheme.
 */
#include "preferences/dialog/dlgprefinterface.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextStream>
#include <algorithm>
#include <cmath>

#include "preferences/saferefusals.h"
#include "skin/legacy/legacyskinparser.h"
#include "skin/legacy/skinloader.h"
#include "util/outsidefile.h"

namespace {

const QString kConfigGroup = QStringLiteral("[Config]");
const ConfigKey kSkinKey(kConfigGroup, QStringLiteral("ResizableSkin"));
const ConfigKey kSchemeKey(kConfigGroup, QStringLiteral("Scheme"));
const ConfigKey kTooltipsKey(kConfigGroup, QStringLiteral("Tooltips"));
const ConfigKey kScaleFactorKey(kConfigGroup, QStringLiteral("ScaleFactor"));
const ConfigKey kScaleFactorAutoKey(kConfigGroup, QStringLiteral("ScaleFactorAuto"));
const ConfigKey kScreensaverKey(kConfigGroup, QStringLiteral("InhibitScreensaver"));
const ConfigKey kStartInFullscreenKey(kConfigGroup, QStringLiteral("StartInFullscreen"));
const ConfigKey kLocaleKey(kConfigGroup, QStringLiteral("Locale"));

// These numbers are written to the configuration, so renumbering them would change the meaning of
// stored settings.
constexpr int kTooltipsOff = 0;
constexpr int kTooltipsOn = 1;
constexpr int kTooltipsOnlyInLibrary = 2;

// Keep the display awake while a deck plays.
constexpr int kDefaultScreensaverMode = 2;
// Serves both as the value read for a missing entry and as the default handed over when storing,
// so the two agree.
constexpr bool kDefaultScaleFactorAuto = true;

// Wider previews are scaled down to this.
constexpr int kPreviewWidth = 400;

// A number of the text; 0 when it is none.
int numberOrZero(const QString& text) {
    // Empty text and numbers beyond the range of int give 0 as well. In skinFitsScreen a 0 fits
    // any screen, so an unreadable dimension never rules a skin out.
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number : 0;
}

} // namespace

DlgPrefInterface::DlgPrefInterface(
        QWidget* pParent, UserSettingsPointer pConfig, SkinLoader* pSkinLoader)
        : DlgPreferencePage(pParent),
          m_pConfig(std::move(pConfig)),
          m_pSkinLoader(pSkinLoader),
          m_tooltipMode(kTooltipsOn),
          m_dScaleFactor(1.0),
          m_bScaleFactorAuto(kDefaultScaleFactorAuto),
          m_bRebootTarvoView(false) {
    // Creates the widgets, so it has to precede every other use of them.
    setupUi(this);

    // The item data is the stored mode. slotUpdate and slotResetToDefaults look rows up by it, so
    // the order of the rows is free.
    comboBoxScreensaver->addItem(tr("Allow the screen saver"), 0);
    comboBoxScreensaver->addItem(tr("Keep the screen awake while Tarvo runs"), 1);
    comboBoxScreensaver->addItem(tr("Keep the screen awake while a deck plays"), 2);
    // Called just this once, because it appends without clearing and a second call would double
    // the list. It has to come before slotUpdate, which looks up the stored language in it.
    fillLocales();

    // The skin box is connected before slotUpdate runs, because selectSkin relies on this signal
    // to have slotSetSkin load the preview and the schemes.
    connect(ComboBoxSkinconf,
            qOverload<int>(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefInterface::slotSetSkin);
    connect(ComboBoxSchemeconf,
            qOverload<int>(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefInterface::slotSetScheme);
    // A change of choice toggles two buttons, the one going off and the one going on, so
    // slotSetTooltips may run twice. It reads the state of the buttons rather than the signal's
    // argument.
    for (QRadioButton* pButton : {radioButtonTooltipsOff,
                 radioButtonTooltipsLibrary,
                 radioButtonTooltipsLibraryAndSkin}) {
        connect(pButton, &QRadioButton::toggled, this, &DlgPrefInterface::slotSetTooltips);
    }
    connect(spinBoxScaleFactor,
            qOverload<double>(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefInterface::slotSetScaleFactor);
    connect(checkBoxScaleFactorAuto,
            &QCheckBox::toggled,
            this,
            &DlgPrefInterface::slotSetScaleFactorAuto);

    slotUpdate();
    // Without an entry the main window would keep the screen saver; it
    // reads the mode the page shows.
    m_pConfig->setValueIfChanged(
            kScreensaverKey, comboBoxScreensaver->currentData().toInt(), 0);
}

DlgPrefInterface::~DlgPrefInterface() = default;

// Rebuilds the list from disk at each slotUpdate, so skins added or removed meanwhile are noticed.
// The box has no meaningful selection afterwards; the caller has to follow with selectSkin.
void DlgPrefInterface::fillSkins() {
    QStringList skins;
    for (const QDir& searchPath : m_pSkinLoader->getSkinSearchPaths()) {
        for (const QString& name : searchPath.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // A folder counts as a skin only when it holds a skin.xml. A name found in several
            // search paths is listed once, as the box identifies skins by name alone.
            if (QFileInfo::exists(searchPath.filePath(name) + QStringLiteral("/skin.xml")) &&
                    !skins.contains(name)) {
                skins.append(name);
            }
        }
    }
    std::sort(skins.begin(), skins.end(), [](const QString& left, const QString& right) {
        return QString::localeAwareCompare(left, right) < 0;
    });
    // Clearing and filling change the current row. Unblocked, that would run slotSetSkin for a
    // skin nobody chose.
    const QSignalBlocker blocker(ComboBoxSkinconf);
    ComboBoxSkinconf->clear();
    ComboBoxSkinconf->addItems(skins);
}

void DlgPrefInterface::fillLocales() {
    struct Entry {
        QString name;
        QString code;
    };
    QList<Entry> entries;
    const QDir translations(QStringLiteral(":/translations"));
    const QStringList files = translations.entryList({QStringLiteral("tarvo_*.qm")}, QDir::Files);
    for (const QString& file : files) {
        // Drops the six characters of "tarvo_": "tarvo_pt-BR.qm" has the base name "tarvo_pt-BR"
        // and gives "pt-BR". The complete base name runs up to the last dot, so "tarvo_de.utf8.qm"
        // gives "de.utf8", which the next check skips.
        const QString code = QFileInfo(file).completeBaseName().mid(6);
        if (code.contains(QLatin1Char('.'))) {
            continue; // a second encoding of a listed language
        }
        // replace() changes its string in place, hence the copy: code keeps its hyphen, since that
        // is the form stored as the item's data.
        const QLocale locale(QString(code).replace(QLatin1Char('-'), QLatin1Char('_')));
        QString name = locale.nativeLanguageName();
        // A code unknown to QLocale has no native name and is listed under the code itself. A
        // known code with a region gets the country added, which tells variants of one language
        // apart.
        if (name.isEmpty()) {
            name = code;
        } else if (code.contains(QLatin1Char('-')) || code.contains(QLatin1Char('_'))) {
            name += QStringLiteral(" (%1)").arg(locale.nativeCountryName());
        }
        entries.append(Entry{name, code});
    }
    QCollator collator;
    std::sort(entries.begin(), entries.end(), [&collator](const Entry& left, const Entry& right) {
        return collator.compare(left.name, right.name) < 0;
    });
    // Added ahead of the sorted entries because slotUpdate, for an unlisted language, and
    // slotResetToDefaults both rely on row 0 being this one.
    ComboBoxLocale->addItem(tr("System default"), QString());
    for (const Entry& entry : qAsConst(entries)) {
        ComboBoxLocale->addItem(entry.name, entry.code);
    }
}

// Selects a skin by name and makes sure slotSetSkin runs exactly once for it. A name that is not
// listed falls back to the first skin; with an empty list the index stays -1.
void DlgPrefInterface::selectSkin(const QString& skin) {
    int index = ComboBoxSkinconf->findText(skin);
    if (index < 0 && ComboBoxSkinconf->count() > 0) {
        index = 0;
    }
    // setCurrentIndex emits nothing when the row stays the same. After fillSkins row 0 is already
    // current, so choosing the first skin would otherwise leave the preview, the warning and the
    // schemes untouched.
    if (index == ComboBoxSkinconf->currentIndex()) {
        // No change to announce: show it as chosen.
        slotSetSkin(index);
    } else {
        ComboBoxSkinconf->setCurrentIndex(index);
    }
}

// Only displays a mode: with the buttons blocked, slotSetTooltips does not run and m_tooltipMode
// is left to the caller.
void DlgPrefInterface::showTooltipMode(int mode) {
    const QSignalBlocker offBlocker(radioButtonTooltipsOff);
    const QSignalBlocker libraryBlocker(radioButtonTooltipsLibrary);
    const QSignalBlocker everywhereBlocker(radioButtonTooltipsLibraryAndSkin);
    switch (mode) {
    case kTooltipsOff:
        radioButtonTooltipsOff->setChecked(true);
        break;
    case kTooltipsOnlyInLibrary:
        radioButtonTooltipsLibrary->setChecked(true);
        break;
    default:
        radioButtonTooltipsLibraryAndSkin->setChecked(true);
        break;
    }
}

// Takes a factor and shows percent, so 1.25 appears as 125. The blocked signals matter because the
// spin box may round the value, and slotSetScaleFactor would take the difference for a change by
// the user.
void DlgPrefInterface::showScaleFactor(double factor, bool automatic) {
    const QSignalBlocker spinBlocker(spinBoxScaleFactor);
    const QSignalBlocker autoBlocker(checkBoxScaleFactorAuto);
    spinBoxScaleFactor->setValue(factor * 100.0);
    checkBoxScaleFactorAuto->setChecked(automatic);
    // Done here as well as in slotSetScaleFactorAuto, which does not run while the check box is
    // blocked.
    spinBoxScaleFactor->setEnabled(!automatic);
}

void DlgPrefInterface::slotUpdate() {
    fillSkins();
    // The last part of the path is the folder name, which is what the box lists.
    const QString configuredSkin =
            QFileInfo(m_pSkinLoader->getConfiguredSkinPath()).fileName();
    m_skinOnUpdate = configuredSkin;
    // With m_skin empty, slotSetSkin does not stop at its "same skin" check. The schemes and the
    // warning are thus reloaded even when the skin is unchanged, which drops a pending scheme
    // choice.
    m_skin.clear();
    selectSkin(configuredSkin);
    // What the box shows is the skin at this update (a configured skin
    // that is gone shows as the one chosen instead).
    m_skinOnUpdate = m_skin;

    int mode = m_pConfig->getValue<int>(kTooltipsKey, kTooltipsOn);
    if (mode != kTooltipsOff && mode != kTooltipsOnlyInLibrary) {
        mode = kTooltipsOn;
    }
    m_tooltipMode = mode;
    showTooltipMode(mode);

    double factor = m_pConfig->getValue<double>(kScaleFactorKey, 1.0);
    // Comes before the clamp, which would let NaN through and turn a negative factor into the
    // smallest allowed one instead of 1.0.
    if (!std::isfinite(factor) || factor <= 0.0) {
        factor = 1.0;
    }
    // The spin box limits are in percent, hence the 0.01. Clamping here keeps m_dScaleFactor equal
    // to what the box shows, as the box would limit the value on its own without telling the
    // member.
    factor = std::clamp(factor,
            spinBoxScaleFactor->minimum() * 0.01,
            spinBoxScaleFactor->maximum() * 0.01);
    m_dScaleFactor = factor;
    m_bScaleFactorAuto = m_pConfig->getValue<bool>(kScaleFactorAutoKey, kDefaultScaleFactorAuto);
    showScaleFactor(m_dScaleFactor, m_bScaleFactorAuto);

    // Rows are found by mode; a stored mode without a row shows as the default one.
    const int screensaver = comboBoxScreensaver->findData(
            m_pConfig->getValue<int>(kScreensaverKey, kDefaultScreensaverMode));
    comboBoxScreensaver->setCurrentIndex(screensaver >= 0
                    ? screensaver
                    : comboBoxScreensaver->findData(kDefaultScreensaverMode));
    checkBoxStartFullScreen->setChecked(m_pConfig->getValue<bool>(kStartInFullscreenKey, false));
    const int locale = ComboBoxLocale->findData(m_pConfig->getValueString(kLocaleKey));
    ComboBoxLocale->setCurrentIndex(locale >= 0 ? locale : 0);

    // Has to come last, since selectSkin above runs slotSetSkin, which writes this flag. Showing
    // stored settings is no change.
    m_bRebootTarvoView = false;
}

void DlgPrefInterface::slotApply() {
    // Only what the readers would not see already is stored: the skin the
    // loader picks, the scheme the skin shows without a choice, and the
    // readers' defaults for missing entries.
    if (!m_skin.isEmpty() &&
            m_skin != QFileInfo(m_pSkinLoader->getConfiguredSkinPath()).fileName()) {
        // Chosen again: a skin left out since a run ended in its load is
        // taken back.
        saferefusals::takeBack(
                m_pConfig, saferefusals::Kind::Skin, m_pSkinLoader->getSkinPath(m_skin));
        m_pConfig->setValue(kSkinKey, m_skin);
    }
    // A disabled box holds an explanatory text instead of a scheme. Skipping it keeps the stored
    // scheme for skins that do have schemes.
    if (ComboBoxSchemeconf->isEnabled()) {
        const QString configuredScheme = m_pConfig->getValueString(kSchemeKey);
        const QString shownScheme = ComboBoxSchemeconf->findText(configuredScheme) >= 0
                ? configuredScheme
                : ComboBoxSchemeconf->itemText(0);
        // Example: "Dark" is stored and the skin offers "Light" and "Blue", so "Light" is shown.
        // Applying without touching the box finds both names equal and leaves "Dark" stored for a
        // skin that has it.
        if (m_colorScheme != shownScheme) {
            m_pConfig->setValue(kSchemeKey, m_colorScheme);
        }
    }
    m_pConfig->setValueIfChanged(kTooltipsKey, m_tooltipMode, kTooltipsOn);
    m_pConfig->setValueIfChanged(kScaleFactorKey, m_dScaleFactor, 1.0);
    m_pConfig->setValueIfChanged(
            kScaleFactorAutoKey, m_bScaleFactorAuto, kDefaultScaleFactorAuto);
    // The main window keeps the screen saver without an entry.
    m_pConfig->setValueIfChanged(
            kScreensaverKey, comboBoxScreensaver->currentData().toInt(), 0);
    // Full screen and language are taken straight from their widgets, which hold the pending
    // choice themselves.
    m_pConfig->setValueIfChanged(
            kStartInFullscreenKey, checkBoxStartFullScreen->isChecked(), false);
    m_pConfig->setValueIfChanged(
            kLocaleKey, ComboBoxLocale->currentData().toString(), QString());

    // The applied skin becomes the one slotSetSkin compares with from now on.
    m_skinOnUpdate = m_skin;
    if (m_bRebootTarvoView) {
        // Cleared before the signal, because directly connected slots run inside the emit and
        // would still see rebootNeeded() as true.
        m_bRebootTarvoView = false;
        emit rebootTarvoView();
    }
}

// Changes widgets only and leaves their signals on, so the handlers carry the defaults into the
// pending members. Nothing is stored before slotApply.
void DlgPrefInterface::slotResetToDefaults() {
    // Goes first because it refills the scheme box and selects the configured scheme there; the
    // reset to the first scheme has to follow.
    selectSkin(m_pSkinLoader->getDefaultSkinName());
    if (ComboBoxSchemeconf->isEnabled()) {
        ComboBoxSchemeconf->setCurrentIndex(0);
    }
    radioButtonTooltipsLibraryAndSkin->setChecked(true);
    // In percent: slotSetScaleFactor turns it into the factor 1.0.
    spinBoxScaleFactor->setValue(100.0);
    checkBoxScaleFactorAuto->setChecked(kDefaultScaleFactorAuto);
    comboBoxScreensaver->setCurrentIndex(comboBoxScreensaver->findData(kDefaultScreensaverMode));
    checkBoxStartFullScreen->setChecked(false);
    ComboBoxLocale->setCurrentIndex(0);
}

void DlgPrefInterface::slotSetTooltips() {
    if (radioButtonTooltipsOff->isChecked()) {
        m_tooltipMode = kTooltipsOff;
    } else if (radioButtonTooltipsLibrary->isChecked()) {
        m_tooltipMode = kTooltipsOnlyInLibrary;
    } else {
        m_tooltipMode = kTooltipsOn;
    }
}

// Ignores the row and reads the box's text, so it works the same for the signal and for the direct
// call in selectSkin.
void DlgPrefInterface::slotSetSkin(int) {
    const QString skin = ComboBoxSkinconf->currentText();
    QPixmap preview = m_pSkinLoader->getSkinPreview(skin);
    // Scaling keeps the proportions: 800x500 becomes 400x250. Smaller previews keep their size,
    // and a null pixmap has width 0 and is passed on as it is.
    if (preview.width() > kPreviewWidth) {
        preview = preview.scaledToWidth(kPreviewWidth, Qt::SmoothTransformation);
    }
    skinPreview->setPixmap(preview);
    // Stopping here for the skin already held keeps its pending scheme, which slotUpdateSchemes
    // would reset.
    if (skin == m_skin) {
        return;
    }
    // Set before slotUpdateSchemes, which takes the skin from this member.
    m_skin = skin;
    m_bRebootTarvoView = m_skin != m_skinOnUpdate;
    warningLabel->setVisible(!checkSkinResolution(skin));
    slotUpdateSchemes();
}

void DlgPrefInterface::slotUpdateSchemes() {
    const QStringList schemes =
            LegacySkinParser::getSkinColorSchemes(m_pSkinLoader->getSkinPath(m_skin));
    // Keeps slotSetScheme from taking the refill for a choice by the user and asking for a
    // rebuild.
    const QSignalBlocker blocker(ComboBoxSchemeconf);
    ComboBoxSchemeconf->clear();
    if (schemes.isEmpty()) {
        // The disabled state is the page's mark for "no schemes": slotSetScheme, slotApply and
        // slotResetToDefaults test it before they use the box's text.
        ComboBoxSchemeconf->setEnabled(false);
        ComboBoxSchemeconf->addItem(tr("This skin does not support color schemes"));
        ComboBoxSchemeconf->setCurrentIndex(0);
        m_colorScheme.clear();
        return;
    }
    ComboBoxSchemeconf->setEnabled(true);
    const QString configuredScheme = m_pConfig->getValueString(kSchemeKey);
    ComboBoxSchemeconf->addItems(schemes);
    // Without the configured scheme the skin shows its first one.
    ComboBoxSchemeconf->setCurrentIndex(std::max(0, static_cast<int>(schemes.indexOf(configuredScheme))));
    // Set by hand, as the blocked signal does not reach slotSetScheme.
    m_colorScheme = ComboBoxSchemeconf->currentText();
}

void DlgPrefInterface::slotSetScheme(int) {
    if (!ComboBoxSchemeconf->isEnabled()) {
        return;
    }
    const QString scheme = ComboBoxSchemeconf->currentText();
    if (scheme != m_colorScheme) {
        m_colorScheme = scheme;
        m_bRebootTarvoView = true;
    }
}

void DlgPrefInterface::slotSetScaleFactor(double newValue) {
    // The box counts in percent: 125 becomes 1.25.
    const double factor = newValue * 0.01;
    if (factor != m_dScaleFactor) {
        m_dScaleFactor = factor;
        m_bRebootTarvoView = true;
    }
}

void DlgPrefInterface::slotSetScaleFactorAuto(bool checked) {
    // Either way the skin's sizes change: to the screen's factor, or back
    // to the one in the spin box.
    if (checked != m_bScaleFactorAuto) {
        m_bRebootTarvoView = true;
    }
    m_bScaleFactorAuto = checked;
    // The disabled box keeps its value and m_dScaleFactor is not touched, so switching automatic
    // off returns to the earlier factor.
    spinBoxScaleFactor->setEnabled(!checked);
}

bool DlgPrefInterface::checkSkinResolution(const QString& skin) const {
    const QScreen* pScreen = QGuiApplication::primaryScreen();
    // Without a screen there is nothing to compare with, so no warning is shown.
    if (!pScreen) {
        return true;
    }
    // The box holds skin names: the file is looked up where the skins are.
    const QString skinPath = m_pSkinLoader->getSkinPath(skin);
    // Without a path from the loader, the bare name serves as a relative path.
    const QString skinXml = (skinPath.isEmpty() ? skin : skinPath) + QStringLiteral("/skin.xml");
    return skinFitsScreen(skinXml, skin, pScreen->geometry().size());
}

// static
bool DlgPrefInterface::skinFitsScreen(
        const QString& skinXmlPath, const QString& skinName, const QSize& screen) {
    QByteArray bytes;
    QString error;
    if (OutsideFile::read(skinXmlPath, OutsideFile::Kind::Xml, &bytes, &error)) {
        static const QRegularExpression kMinimumSize(QStringLiteral("<MinimumSize>(\\d+), *(\\d+)<"));
        QTextStream stream(bytes);
        while (!stream.atEnd()) {
            // Matching goes line by line, so both numbers have to stand on the tag's own line.
            // "<MinimumSize>1280, 800<" on a 1366x768 screen gives false: the width fits, but 800
            // exceeds 768. The first match decides.
            const QRegularExpressionMatch match = kMinimumSize.match(stream.readLine());
            if (match.hasMatch()) {
                bool widthOk = false;
                bool heightOk = false;
                const int width = match.captured(1).toInt(&widthOk);
                const int height = match.captured(2).toInt(&heightOk);
                // Too many digits for a number: larger than any screen.
                return widthOk && heightOk && width <= screen.width() &&
                        height <= screen.height();
            }
        }
    }

    // "Name1280x800": the size between the first and the last digit.
    const int firstDigit = static_cast<int>(std::find_if(skinName.cbegin(),
                                                    skinName.cend(),
                                                    [](QChar c) { return c.isDigit(); }) -
            skinName.cbegin());
    // A name without digits leaves firstDigit at its length, so size is empty, both numbers become
    // 0 and the skin fits.
    QString size = skinName.mid(firstDigit);
    // Cuts what follows the last digit: "Name1280x800-dark" was reduced to "1280x800-dark" and now
    // becomes "1280x800".
    while (!size.isEmpty() && !size.back().isDigit()) {
        size.chop(1);
    }
    const int x = size.indexOf(QLatin1Char('x'));
    // Without an "x" the digits count as a width alone: "Name1024" gives width 1024 and height 0,
    // so only the width is checked.
    const int width = numberOrZero(x < 0 ? size : size.left(x));
    const int height = x < 0 ? 0 : numberOrZero(size.mid(x + 1));
    return width <= screen.width() && height <= screen.height();
}
