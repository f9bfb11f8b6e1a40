#pragma once

#include <QDomElement>
#include <QDomNode>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSizePolicy>
#include <QString>
#include <QStringList>
#include <memory>

#include "preferences/configkey.h"
#include "preferences/usersettings.h"
#include "skin/legacy/skinparser.h"
#include "skin/skinscriptlimits.h"
#include "proto/skin.pb.h"

class BaseTrackPlayer;
class ControlObject;
class ControllerLearningEventFilter;
class ControllerManager;
class EffectsManager;
class KeyboardEventFilter;
class Library;
class PlayerManager;
class QWidget;
class RecordingManager;
class SkinContext;
class Tooltips;
class VinylControlManager;
class WBaseWidget;

// Builds the widget tree of one skin directory ("skin.xml"). Made for one
// skin load and destroyed afterwards; the widgets it made belong to the
// parent they were made under. It keeps none of the services it is given.
// GUI thread.
class LegacySkinParser : public QObject, public SkinParser {
    Q_OBJECT
  public:
    // Any service may be null: the elements that need it then give no
    // widget or stay unbound.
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
    // The skin's one top widget under the parent; null when "skin.xml" is
    // missing or broken or the skin yields no widget.
    QWidget* parseSkin(const QString& skinPath, QWidget* pParent) override;
    // Why the last parseSkin gave no widget: the file and what is wrong
    // with it, or the limit the skin passed; empty after a skin was built.
    const QString& error() const {
        return m_error;
    }
    // The factor of the skin's pixel sizes, pictures and fonts in the next
    // parseSkin; 1.0 until set.
    void setScaleFactor(double scaleFactor) {
        m_scaleFactor = scaleFactor;
    }
    // The limits of the skin's scripts in the next parseSkin.
    void setScriptLimits(const SkinScriptLimits& limits) {
        m_scriptLimits = limits;
    }
    // After parseSkin: why and where the skin's scripts were stopped;
    // empty when they were not.
    const QString& scriptStopMessage() const {
        return m_scriptStopMessage;
    }

    // The root element of the directory's "skin.xml"; null, with the reason
    // in *pError, when it cannot be read or parsed.
    static QDomElement openSkin(const QString& skinPath, QString* pError = nullptr);
    static tarvo::skin::SkinManifest getSkinManifest(const QDomElement& skinDocument);
    // The names of the skin's colour schemes in document order; every child
    // node of "Schemes" counts, a node without "Name" as an empty name.
    static QStringList getSkinColorSchemes(const QString& skinPath);

    // The style sheet of the node's "Style" child: the contents of the
    // files its "src" and then "src-windows" attributes name (paths as they
    // are, so skins give them the "skin:" prefix), else its text. Every
    // "QGroupBox" becomes "WWidgetGroup". A null string without "Style".
    static QString getStyleFromNode(const QDomNode& node);

    // Takes a policy suffix ("me", "e", "i", "min", "max", "p", "f") off
    // the end of the text; false, leaving the text alone, without one.
    static bool parseSizePolicy(QString* pText, QSizePolicy::Policy* pPolicy);

    // A process-wide Latin-1 copy of the group, the same pointer for equal
    // groups; never freed, so widgets may keep it. Any thread.
    static const char* internGroupString(const QString& group);

  private:
    using ElementHandler = QWidget* (LegacySkinParser::*)(const QDomElement&);
    static const QHash<QString, ElementHandler>& elementHandlers();

    // The widgets that one element produced: none, one, or the widgets of
    // a template. Past kMaxNodeDepth nested elements the skin is refused.
    QList<QWidget*> parseNode(const QDomElement& node);
    QList<QWidget*> parseNodeWithin(const QDomElement& node);
    QWidget* parseSkinRoot(const QDomElement& root);
    // Counts one more; past the limit warns once, and parsing stops.
    bool withinLimit(const QDomElement& node, int* pCount, int limit, const char* pWhat);
    void setupBackground(const QDomNode& background, QWidget* pOuter, QWidget* pInner);

    // Templates, variables and singletons.
    QList<QWidget*> parseTemplate(const QDomElement& node);
    QDomElement loadTemplate(const QString& path);
    void parseSingletonDefinition(const QDomElement& node);

    // Common set-up of a widget element.
    void setupTooltip(const QDomNode& node, WBaseWidget* pWidget);
    void setupWidget(const QDomNode& node, QWidget* pWidget, bool withPosition = true);
    void setupPosition(const QDomNode& node, QWidget* pWidget);
    void setupSize(const QDomNode& node, QWidget* pWidget);
    void setupConnections(const QDomNode& node, WBaseWidget* pWidget);
    // Tooltip, object name, position, sizes, style, connections.
    void setupBaseWidget(const QDomNode& node, WBaseWidget* pWidget);
    // The keyboard filter, then the learning filter.
    void installEventFilters(QWidget* pWidget);
    QString getLibraryStyle(const QDomNode& node);
    // The control of the key, created as a toggle push button for the
    // skin when none exists (*pCreated true: the caller gives it a parent).
    // Null for a key without group and item.
    ControlObject* controlFromConfigKey(const ConfigKey& key, bool persist, bool* pCreated);
    // The key read from the child goes to *pKey when given.
    ControlObject* controlFromConfigNode(const QDomElement& element,
            const QString& nodeName,
            bool* pCreated,
            ConfigKey* pKey = nullptr);
    Qt::MouseButton parseButtonState(const QDomNode& node);
    void appendShortcutTooltip(
            WBaseWidget* pWidget, const QString& shortcut, const QString& command);
    // The text of the keyboard mapping for the key; null without one.
    QString shortcutForKey(const ConfigKey& key) const;
    ControllerLearningEventFilter* learningEventFilter() const;

    // The group of "Group", else the deck of a positive "Channel".
    QString lookupGroup(const QDomElement& node) const;

    // Walks the "Children" child with the widget as the current parent.
    QList<QList<QWidget*>> parseChildren(const QDomElement& node, QWidget* pContainer);

    // Element handlers, one per widget element name.
    QWidget* parseWidgetGroupElement(const QDomElement& node);
    QWidget* parseWidgetStack(const QDomElement& node);
    QWidget* parseSizeAwareStack(const QDomElement& node);
    QWidget* parsePushButton(const QDomElement& node);
    QWidget* parseComboBox(const QDomElement& node);
    QWidget* parseStatusLight(const QDomElement& node);
    QWidget* parseDisplay(const QDomElement& node);
    QWidget* parseKnob(const QDomElement& node);
    QWidget* parseKnobComposed(const QDomElement& node);
    QWidget* parseLabel(const QDomElement& node);
    QWidget* parseNumber(const QDomElement& node);
    QWidget* parseNumberDb(const QDomElement& node);
    QWidget* parseNumberPos(const QDomElement& node);
    QWidget* parseNumberRate(const QDomElement& node);
    QWidget* parseTime(const QDomElement& node);
    QWidget* parseKey(const QDomElement& node);
    QWidget* parseBattery(const QDomElement& node);
    QWidget* parseRecordingDuration(const QDomElement& node);
    QWidget* parseBeatSpinBox(const QDomElement& node);
    QWidget* parseSliderComposed(const QDomElement& node);
    QWidget* parseSpinny(const QDomElement& node);
    QWidget* parseCoverArt(const QDomElement& node);
    QWidget* parseVuMeter(const QDomElement& node);
    QWidget* parseVisual(const QDomElement& node);
    QWidget* parseOverview(const QDomElement& node);
    QWidget* parseSplitter(const QDomElement& node);
    QWidget* parseSingletonContainer(const QDomElement& node);
    QWidget* parseText(const QDomElement& node);
    QWidget* parseTrackProperty(const QDomElement& node);
    QWidget* parseStarRating(const QDomElement& node);
    QWidget* parseEffectSelector(const QDomElement& node);
    QWidget* parseEffectPushButton(const QDomElement& node);
    QWidget* parseEffectParameterKnob(const QDomElement& node);
    QWidget* parseEffectParameterKnobComposed(const QDomElement& node);
    QWidget* parseEffectChainName(const QDomElement& node);
    QWidget* parseEffectName(const QDomElement& node);
    QWidget* parseEffectParameterName(const QDomElement& node);
    QWidget* parseEffectButtonParameterName(const QDomElement& node);
    QWidget* parseLibrary(const QDomElement& node);
    QWidget* parseLibrarySidebar(const QDomElement& node);
    QWidget* parseSearchBox(const QDomElement& node);
    // A library pane, sidebar, search box and cover from one element.
    QWidget* parseTableView(const QDomElement& node);

    template<class T>
    QWidget* parseStandardWidget(const QDomElement& node, T* pWidget);
    template<class T>
    QWidget* parseSetUpAfterStyle(const QDomElement& node, T* pWidget);
    template<class T>
    QWidget* parseLabelWidget(const QDomElement& node, T* pWidget);
    // The standard sequence, then the widget attaches to the effect
    // parameter of its first plain connection's key (with preferLeft, of
    // its first left-button one when it has one).
    template<class T>
    QWidget* parseEffectParameterWidget(
            const QDomElement& node, T* pWidget, bool preferLeft, const char* warning);
    // Text and TrackProperty: no widget without a player of the group.
    template<class T>
    QWidget* parseTrackWidgetLabel(const QDomElement& node);
    // Null without player manager, group or player.
    BaseTrackPlayer* playerOfGroup(const QString& group) const;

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
    double m_scaleFactor = 1.0;
    SkinScriptLimits m_scriptLimits;
    QString m_scriptStopMessage;
    // The colour scheme's style sheet until the next widget set-up takes it.
    QString m_schemeStyle;
    const std::unique_ptr<Tooltips> m_pTooltips;
    // Absolute template file path to the template's root element; one skin
    // load reads each template file once.
    QHash<QString, QDomElement> m_templateCache;
    // The canonical paths of the templates being instantiated, outermost
    // first: a template that appears again instantiates itself.
    QStringList m_templateStack;
    // Templates instantiated and widgets built in this load; past a limit
    // the skin is refused.
    int m_templateCount = 0;
    int m_widgetCount = 0;
    // Elements being parsed now, the templates' included: each is a few
    // stack frames deep.
    int m_nodeDepth = 0;
    bool m_limitReached = false;
    // The limit that stopped this load, then why parseSkin gave no widget.
    QString m_error;

    // A template path as the file system resolves it. Found once per load
    // for each path and "skin" search path, since the same templates are
    // instantiated many times.
    struct TemplateFile {
        QString absolutePath;
        // Empty when the file does not exist.
        QString canonicalPath;
    };
    TemplateFile resolveTemplateFile(const QString& path);
    QHash<QString, TemplateFile> m_templateFiles;
};
