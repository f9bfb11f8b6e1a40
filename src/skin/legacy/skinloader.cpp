/*
 * Finds the directory of the skin that the settings ask for and has a parser build its widgets,
 * with the default skin as the way out. The choice runs from the stored names through
 * askedSkinPath to the search directories, and isRefused then decides whether that directory may
 * be loaded. Loading makes at most two attempts, the configured skin and then the default one,
 * under one scale factor. The error and script messages kept in the object describe the latest
 * load, so they are to be read after loadConfiguredSkin and before the next call.
 */
#include "skin/legacy/skinloader.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "preferences/saferefusals.h"
#include "skin/legacy/legacyskinparser.h"
#include "skin/skinfiles.h"
#include "util/errordialoghandler.h"
#include "util/loadmark.h"
#include "util/logger.h"
#include "util/scopedtimer.h"

namespace {

const tarvo::Logger kLogger("SkinLoader");

} // namespace

SkinLoader::SkinLoader(UserSettingsPointer pConfig)
        : m_pConfig(pConfig) {
}

// The order matters to getSkinPath, which takes the first match: a skin present in both folders is
// loaded from "skins".
QList<QDir> SkinLoader::getSkinSearchPaths() const {
    QList<QDir> searchPaths;
    QDir skins(m_pConfig->getResourcePath());
    if (!skins.cd(QStringLiteral("skins"))) {
        reportCriticalErrorAndQuit(QStringLiteral("Skin directory does not exist: ") +
                QDir(m_pConfig->getResourcePath()).absoluteFilePath(QStringLiteral("skins")));
    }
    searchPaths.append(skins);

    QDir developerSkins(m_pConfig->getResourcePath());
    if (developerSkins.cd(QStringLiteral("developer_skins"))) {
        searchPaths.append(developerSkins);
    }
    return searchPaths;
}

QString SkinLoader::getSkinPath(const QString& skinName) const {
    for (const QDir& searchPath : getSkinSearchPaths()) {
        QDir skinDir(searchPath);
        // QDir::cd also succeeds for an empty name and stays where it is, which would give the
        // search directory itself; askedSkinPath therefore replaces empty names before it asks.
        if (skinDir.cd(skinName)) {
            return skinDir.absolutePath();
        }
    }
    return QString();
}

QPixmap SkinLoader::getSkinPreview(const QString& skinName) const {
    // Read inside the skin's own folder only.
    const QString skinPath = getSkinPath(skinName);
    QPixmap preview;
    if (!skinPath.isEmpty()) {
        OutsideFile::Found found = OutsideFile::Found::No;
        preview = QPixmap::fromImage(SkinFiles::readImage(
                QStringLiteral("preferences_preview_screenshot.png"), {skinPath}, 1.0, &found));
    }
    // Covers both an unknown skin and a screenshot that gave no image.
    if (preview.isNull()) {
        preview = QPixmap(QStringLiteral(":/images/skin_preview_placeholder.png"));
    }
    return preview;
}

QString SkinLoader::getConfiguredSkinPath() const {
    const QString skinPath = askedSkinPath();
    // Same answer as askedSkinPath except for a refused skin, so a caller sees the directory that
    // a load would fall back on.
    if (isRefused(skinPath)) {
        return getSkinPath(getDefaultSkinName());
    }
    return skinPath;
}

// The default skin is exempt because it is the fallback for the others. Comparing QDir objects
// compares directories, so a different spelling of the same path still counts as equal.
bool SkinLoader::isRefused(const QString& skinPath) const {
    return !skinPath.isEmpty() &&
            saferefusals::isRefused(m_pConfig, saferefusals::Kind::Skin, skinPath) &&
            QDir(skinPath) != QDir(getSkinPath(getDefaultSkinName()));
}

QString SkinLoader::askedSkinPath() const {
    QString skinName = m_pConfig->getValueString(
            ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ResizableSkin")));
    // The older "Skin" setting counts only while "ResizableSkin" is empty. With "Skin" at
    // "Lumbra-Wide", for example, pickResizableSkin gives "Lumbra"; a name that it doesn't know
    // leads to the default.
    if (skinName.isEmpty()) {
        const QString oldSkin = m_pConfig->getValueString(
                ConfigKey(QStringLiteral("[Config]"), QStringLiteral("Skin")));
        if (!oldSkin.isEmpty()) {
            skinName = pickResizableSkin(oldSkin);
        }
        if (skinName.isEmpty()) {
            skinName = getDefaultSkinName();
        }
    }
    QString skinPath = getSkinPath(skinName);
    // The name was set but no search directory has it. The result stays empty if the default is
    // missing as well, which loadConfiguredSkin checks for.
    if (skinPath.isEmpty()) {
        skinPath = getSkinPath(getDefaultSkinName());
        kLogger.debug() << "Could not find the user's configured skin."
                        << "Falling back on the default skin:" << skinPath;
    }
    return skinPath;
}

QString SkinLoader::getDefaultSkinName() const {
    return QStringLiteral("Quorne");
}

QWidget* SkinLoader::loadConfiguredSkin(QWidget* pParent,
        KeyboardEventFilter* pKeyboard,
        PlayerManager* pPlayerManager,
        ControllerManager* pControllerManager,
        Library* pLibrary,
        VinylControlManager* pVCMan,
        EffectsManager* pEffectsManager,
        RecordingManager* pRecordingManager) {
    ScopedTimer timer("SkinLoader::loadConfiguredSkin");
    // Cleared first, so that an early return leaves no message of a previous load behind.
    m_lastError.clear();
    m_scriptStopMessage.clear();
    // The path as asked for, not getConfiguredSkinPath: that one would swap a refused skin for the
    // default silently, and m_lastError could not name it.
    const QString skinPath = askedSkinPath();
    if (skinPath.isEmpty()) {
        return nullptr;
    }
    const tarvo::LoadMark mark(m_pConfig->getSettingsPath(), tarvo::LoadMark::Kind::Skin);
    const double scaleFactor = getScaleFactor();
    kLogger.debug() << "Skin scale factor:" << scaleFactor;
    // Each attempt gets its own parser, so nothing a failed parse left in the parser reaches the
    // second one. The parser ends with the attempt, while the widget is returned to the caller.
    const auto parse = [&](const QString& path, QString* pError) {
        LegacySkinParser parser(m_pConfig,
                pKeyboard,
                pPlayerManager,
                pControllerManager,
                pLibrary,
                pVCMan,
                pEffectsManager,
                pRecordingManager);
        parser.setScaleFactor(scaleFactor);
        // A crash, hang or kill during the load leaves the mark: the next
        // start leaves this skin out.
        const tarvo::LoadMark::Scope marked(mark, QDir(path).absolutePath());
        QWidget* pSkin = parser.parseSkin(path, pParent);
        *pError = parser.error();
        // The skin shown is the one whose scripts were stopped.
        m_scriptStopMessage = parser.scriptStopMessage();
        return pSkin;
    };
    QWidget* pSkin = nullptr;
    if (isRefused(skinPath)) {
        m_lastError = QCoreApplication::translate("SkinLoader",
                "%1: an earlier run ended while loading this skin (a crash, a hang or a "
                "kill), so it is left out; choose it again in the preferences to take it back")
                              .arg(QDir(skinPath).filePath(QStringLiteral("skin.xml")));
    } else {
        pSkin = parse(skinPath, &m_lastError);
    }
    if (pSkin) {
        return pSkin;
    }
    // An empty m_lastError means success to callers, so a failure without a text of its own gets
    // one here.
    if (m_lastError.isEmpty()) {
        m_lastError = skinPath + QStringLiteral(": not loaded");
    }
    const QString defaultPath = getSkinPath(getDefaultSkinName());
    // A second attempt makes no sense when the default is missing or is the very directory that
    // has just failed.
    if (defaultPath.isEmpty() || QDir(defaultPath) == QDir(skinPath)) {
        return nullptr;
    }
    kLogger.warning().noquote() << "Skin not loaded:" << m_lastError
                                << "- falling back on the default skin" << defaultPath;
    // Kept apart from m_lastError, which goes on telling why the configured skin was not built,
    // even when the default loads.
    QString defaultError;
    return parse(defaultPath, &defaultError);
}

double SkinLoader::getScaleFactor() const {
    double factor = 1.0;
    if (m_pConfig->getValue<bool>(
                ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactorAuto")), true)) {
        // Without a primary screen the factor stays at 1.0.
        if (const QScreen* pScreen = QGuiApplication::primaryScreen()) {
            factor = pScreen->devicePixelRatio();
        }
    } else {
        factor = m_pConfig->getValue<double>(
                ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactor")), 1.0);
    }
    // Tested before the clamp, which would let NaN through and turn 0 into the minimum. So 0 gives
    // 1.0, while 0.2 gives 0.5 and 9 gives 4.0.
    if (!std::isfinite(factor) || factor <= 0.0) {
        return 1.0;
    }
    return std::clamp(factor, kMinScaleFactor, kMaxScaleFactor);
}

QString SkinLoader::pickResizableSkin(const QString& oldSkin) const {
    struct Rule {
        const char* contains;
        const char* skin;
    };
    // The first rule that matches wins, in any letter case: a name with both "lumbra" and "quorne"
    // in it gives "Lumbra".
    for (const Rule rule : {Rule{"lumbra", "Lumbra"}, Rule{"quorne", "Quorne"},
                 Rule{"tessit", "Tessit"}}) {
        if (oldSkin.contains(QLatin1String(rule.contains), Qt::CaseInsensitive)) {
            return QString::fromLatin1(rule.skin);
        }
    }
    return QString();
}
