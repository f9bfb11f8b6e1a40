#pragma once

#include <QDir>
#include <QList>
#include <QPixmap>
#include <QString>

#include "preferences/usersettings.h"

class ControllerManager;
class EffectsManager;
class KeyboardEventFilter;
class Library;
class PlayerManager;
class QWidget;
class RecordingManager;
class VinylControlManager;

// Picks the skin directory from the settings and builds the skin's widgets
// with a parser made for the one call. Reads the settings and the file
// system anew on every call and never writes the settings. GUI thread.
class SkinLoader {
  public:
    explicit SkinLoader(UserSettingsPointer pConfig);

    // The configured skin's top widget under the parent; the default
    // skin's when the configured one cannot be read or is refused (see
    // lastError); null when not even the default skin exists or can be
    // parsed. The services go to the parser unchanged.
    QWidget* loadConfiguredSkin(QWidget* pParent,
            KeyboardEventFilter* pKeyboard,
            PlayerManager* pPlayerManager,
            ControllerManager* pControllerManager,
            Library* pLibrary,
            VinylControlManager* pVCMan,
            EffectsManager* pEffectsManager,
            RecordingManager* pRecordingManager);

    // After loadConfiguredSkin: why and where the skin's scripts were
    // stopped; empty when they were not.
    const QString& scriptStopMessage() const {
        return m_scriptStopMessage;
    }

    // "[Config]" "ResizableSkin", else the skin that replaces "[Config]"
    // "Skin", else the default; the default when that is not found or is
    // refused (see saferefusals).
    // Empty when not even the default exists.
    QString getConfiguredSkinPath() const;
    // Why the last loadConfiguredSkin did not build the configured skin;
    // empty when it did.
    const QString& lastError() const {
        return m_lastError;
    }
    QString getDefaultSkinName() const;
    // The skin's directory in the first search directory that has it;
    // null when none has it.
    QString getSkinPath(const QString& skinName) const;
    // The skin's "preferences_preview_screenshot.png", else the built-in
    // placeholder.
    QPixmap getSkinPreview(const QString& skinName) const;
    // "skins" (which must exist) and "developer_skins" (when it exists)
    // below the resource directory.
    QList<QDir> getSkinSearchPaths() const;
    // The current skin that replaces an old skin name; empty for none.
    QString pickResizableSkin(const QString& oldSkin) const;

    // The factor of the skin's pixel sizes, pictures and fonts: the primary
    // screen's device pixel ratio while "[Config]" "ScaleFactorAuto" is on
    // (the default), else "[Config]" "ScaleFactor"; 1.0 for a value that
    // is no positive number, others kept within the range below.
    double getScaleFactor() const;
    static constexpr double kMinScaleFactor = 0.5;
    static constexpr double kMaxScaleFactor = 4.0;

  private:
    // What the settings ask for, refused or not.
    QString askedSkinPath() const;
    // Left out since an earlier run ended while loading it; never the
    // default skin.
    bool isRefused(const QString& skinPath) const;

    UserSettingsPointer m_pConfig;
    QString m_lastError;
    QString m_scriptStopMessage;
};
