#pragma once

#include <QDomElement>
#include <QDomNode>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

#include "preferences/usersettings.h"
#include "skin/legacy/skinparser.h"

class ControllerManager;
class EffectsManager;
class KeyboardEventFilter;
class Library;
class PlayerManager;
class RecordingManager;
class SkinContext;
class Tooltips;
class VinylControlManager;

// Builds the widget tree of one skin directory ("skin.xml"). Made for one
// skin load and destroyed afterwards; the widgets it made belong to the
// parent they were made under. It keeps none of the services it is given.
// GUI thread.
class LegacySkinParser : public QObject, public SkinParser {
    Q_OBJECT
  public:
    LegacySkinParser(UserSettingsPointer pConfig,
            KeyboardEventFilter* pKeyboard,
            PlayerManager* pPlayerManager,
            ControllerManager* pControllerManager,
            Library* pLibrary,
            VinylControlManager* pVCMan,
            EffectsManager* pEffectsManager,
            RecordingManager* pRecordingManager);
    ~LegacySkinParser() override;

    // True when the directory holds a file or directory "skin.xml".
    bool canParse(const QString& skinPath) override;

    // The style sheet of the node's "Style" child: the contents of the
    // files its "src" and then "src-windows" attributes name (paths as they
    // are, so skins give them the "skin:" prefix), else its text. Every
    // "QGroupBox" becomes "WWidgetGroup". A null string without "Style".
    static QString getStyleFromNode(const QDomNode& node);

  private:
    UserSettingsPointer m_pConfig;
    KeyboardEventFilter* m_pKeyboard;
    PlayerManager* m_pPlayerManager;
    ControllerManager* m_pControllerManager;
    Library* m_pLibrary;
    VinylControlManager* m_pVCManager;
    EffectsManager* m_pEffectsManager;
    RecordingManager* m_pRecordingManager;
    // Where the element handlers create the next widgets.
    QWidget* m_pParent = nullptr;
    // The root context while a skin is parsed; a child one during each
    // template.
    std::unique_ptr<SkinContext> m_pContext;
    // The colour scheme's style sheet until the next widget set-up takes it.
    QString m_schemeStyle;
    const std::unique_ptr<Tooltips> m_pTooltips;
    // Absolute template file path to the template's root element; one skin
    // load reads each template file once.
    QHash<QString, QDomElement> m_templateCache;
};
