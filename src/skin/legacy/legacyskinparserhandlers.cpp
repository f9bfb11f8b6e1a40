// The element handlers of LegacySkinParser: one per widget element name.

#include <QDomElement>
#include <list>
#include <mutex>
#include <QPalette>
#include <QWidget>

#include "control/controlobject.h"
#include "library/library.h"
#include "mixer/playermanager.h"
#include "skin/legacy/legacyskinparser.h"
#include "skin/skincontext.h"
#include "util/cmdlineargs.h"
#include "widget/wbattery.h"
#include "widget/wbeatspinbox.h"
#include "widget/wcombobox.h"
#include "widget/wcoverart.h"
#include "widget/wdisplay.h"
#include "widget/wkey.h"
#include "widget/wknob.h"
#include "widget/wknobcomposed.h"
#include "widget/wlabel.h"
#include "widget/wnumber.h"
#include "widget/wnumberdb.h"
#include "widget/wnumberpos.h"
#include "widget/wnumberrate.h"
#include "widget/wpushbutton.h"
#include "widget/wrecordingduration.h"
#include "widget/wsizeawarestack.h"
#include "widget/wstatuslight.h"
#include "widget/wtime.h"
#include "widget/wwidgetstack.h"
#include "mixer/basetrackplayer.h"
#include "widget/controlwidgetconnection.h"
#include "widget/weffect.h"
#include "widget/weffectbuttonparameter.h"
#include "widget/weffectchain.h"
#include "widget/weffectparameter.h"
#include "widget/weffectparameterknob.h"
#include "widget/weffectparameterknobcomposed.h"
#include "widget/weffectpushbutton.h"
#include "widget/weffectselector.h"
#include "widget/wsingletoncontainer.h"
#include "widget/wslidercomposed.h"
#include "widget/wsplitter.h"
#include "widget/wstarrating.h"
#include "widget/wtrackproperty.h"
#include "widget/wtracktext.h"
#include "widget/woverviewhsv.h"
#include "widget/woverviewlmh.h"
#include "widget/woverviewrgb.h"
#include "widget/wvumeter.h"
#include "widget/wspinny.h"
#include "widget/wwaveformviewer.h"
#include "waveform/waveformwidgetfactory.h"
#include "widget/wwidgetgroup.h"

// Builds the widgets of a skin from its XML elements. A handler creates its widget under
// m_pParent, runs the set-up steps in the order that widget needs and returns a raw pointer, with
// the Qt parent as owner. Container handlers make themselves m_pParent while parseNode works
// through their children, then put the old parent back, so nesting works to any depth. Deck
// widgets resolve a group name, look up its player and connect to its signals; several return
// nullptr if there is no player. Controls created while parsing a spin box or stack are handed to
// a widget, which deletes them with itself.
#define SKIN_WARNING(node) m_pContext->logWarning(__FILE__, __LINE__, (node))

namespace {

// The interned groups; the strings live until the process ends.
std::mutex s_groupsMutex;
// Never changed once stored, so their data stays where it is.
std::list<QByteArray> s_groups; // guarded by s_groupsMutex

} // namespace

// Construct; common set-up; the widget's own set-up; event filters; Init.
template<class T>
QWidget* LegacySkinParser::parseStandardWidget(const QDomElement& node, T* pWidget) {
    // T is deduced from the pointer passed in, so setup and Init are looked up on that concrete
    // class. A plain QWidget pointer would not compile here, as QWidget has neither method.
    setupBaseWidget(node, pWidget);
    pWidget->setup(node, *m_pContext);
    installEventFilters(pWidget);
    pWidget->Init();
    return pWidget;
}

// Construct; the widget's own set-up first; common set-up; event filters;
// Init.
template<class T>
QWidget* LegacySkinParser::parseLabelWidget(const QDomElement& node, T* pWidget) {
    // The reverse order of parseStandardWidget: what the common set-up applies comes later, so it
    // stands where both steps set the same property.
    pWidget->setup(node, *m_pContext);
    setupBaseWidget(node, pWidget);
    installEventFilters(pWidget);
    pWidget->Init();
    return pWidget;
}

// An explicit Group wins; Channel is read only if Group is empty. Channel counts from one while
// deckGroupName counts from zero, so Channel 2 asks for deckGroupName(1). With no Group and a
// Channel of zero or less the result is an empty string, which playerOfGroup answers with nullptr.
QString LegacySkinParser::lookupGroup(const QDomElement& node) const {
    QString group = m_pContext->selectString(node, QStringLiteral("Group"));
    if (group.isEmpty()) {
        const int channel = m_pContext->selectInt(node, QStringLiteral("Channel"));
        if (channel > 0) {
            group = PlayerManager::deckGroupName(channel - 1);
        }
    }
    return group;
}

// static
const char* LegacySkinParser::internGroupString(const QString& group) {
    const QByteArray latin1 = group.toLatin1();
    // Held over both the search and the insertion, so two threads asking for the same new name
    // cannot both add it.
    const std::lock_guard<std::mutex> lock(s_groupsMutex);
    for (const QByteArray& stored : s_groups) {
        if (stored == latin1) {
            return stored.constData();
        }
    }
    // A std::list never moves its elements when it grows, so pointers handed out earlier stay
    // valid.
    s_groups.push_back(latin1);
    return s_groups.back().constData();
}

// Returns one inner list for each child element, in document order; an inner list holds whatever
// parseNode made of that element. A node without Children gives a null QDomNode, whose firstChild
// is null too, so the result is empty.
QList<QList<QWidget*>> LegacySkinParser::parseChildren(
        const QDomElement& node, QWidget* pContainer) {
    QList<QList<QWidget*>> results;
    const QDomNode children = SkinContext::selectNode(node, QStringLiteral("Children"));
    // parseNode leads back to these handlers, which read m_pParent when they construct a widget.
    // It must therefore be the container during the loop and the former parent afterwards, or the
    // siblings that follow the container would end up inside it.
    QWidget* pOldParent = m_pParent;
    m_pParent = pContainer;
    for (QDomNode child = children.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // Comments and text between the elements are nodes as well and are passed over.
        if (child.isElement()) {
            results.append(parseNode(child.toElement()));
        }
    }
    m_pParent = pOldParent;
    return results;
}

QWidget* LegacySkinParser::parsePushButton(const QDomElement& node) {
    return parseStandardWidget(node, new WPushButton(m_pParent));
}

QWidget* LegacySkinParser::parseComboBox(const QDomElement& node) {
    return parseStandardWidget(node, new WComboBox(m_pParent));
}

QWidget* LegacySkinParser::parseStatusLight(const QDomElement& node) {
    return parseStandardWidget(node, new WStatusLight(m_pParent));
}

QWidget* LegacySkinParser::parseDisplay(const QDomElement& node) {
    return parseStandardWidget(node, new WDisplay(m_pParent));
}

QWidget* LegacySkinParser::parseKnob(const QDomElement& node) {
    return parseStandardWidget(node, new WKnob(m_pParent));
}

QWidget* LegacySkinParser::parseKnobComposed(const QDomElement& node) {
    return parseStandardWidget(node, new WKnobComposed(m_pParent));
}

QWidget* LegacySkinParser::parseLabel(const QDomElement& node) {
    return parseLabelWidget(node, new WLabel(m_pParent));
}

QWidget* LegacySkinParser::parseNumber(const QDomElement& node) {
    return parseLabelWidget(node, new WNumber(m_pParent));
}

QWidget* LegacySkinParser::parseNumberDb(const QDomElement& node) {
    return parseLabelWidget(node, new WNumberDb(m_pParent));
}

QWidget* LegacySkinParser::parseTime(const QDomElement& node) {
    return parseLabelWidget(node, new WTime(m_pParent));
}

QWidget* LegacySkinParser::parseNumberPos(const QDomElement& node) {
    return parseLabelWidget(node, new WNumberPos(lookupGroup(node), m_pParent));
}

QWidget* LegacySkinParser::parseNumberRate(const QDomElement& node) {
    auto* pWidget = new WNumberRate(lookupGroup(node), m_pParent);
    parseLabelWidget(node, pWidget);
    // Set after the label set-up, so it is the last palette applied here. Only the Button brush is
    // assigned; Qt resolves the roles left unset from the parent or the application palette.
    QPalette palette;
    palette.setBrush(QPalette::Button, Qt::NoBrush);
    pWidget->setPalette(palette);
    return pWidget;
}

QWidget* LegacySkinParser::parseKey(const QDomElement& node) {
    return parseLabelWidget(node, new WKey(lookupGroup(node), m_pParent));
}

// Tooltip, size and style before the widget's own set-up; no Init.
template<class T>
QWidget* LegacySkinParser::parseSetUpAfterStyle(const QDomElement& node, T* pWidget) {
    // Does the common steps one by one instead of through setupBaseWidget, so that the widget's
    // own setup can run between the styling and the connections.
    setupTooltip(node, pWidget);
    setupWidget(node, pWidget);
    pWidget->setup(node, *m_pContext);
    setupConnections(node, pWidget);
    installEventFilters(pWidget);
    return pWidget;
}

QWidget* LegacySkinParser::parseBattery(const QDomElement& node) {
    return parseSetUpAfterStyle(node, new WBattery(m_pParent));
}

QWidget* LegacySkinParser::parseRecordingDuration(const QDomElement& node) {
    return parseSetUpAfterStyle(node, new WRecordingDuration(m_pParent, m_pRecordingManager));
}

QWidget* LegacySkinParser::parseBeatSpinBox(const QDomElement& node) {
    // Stays false unless the lookup had to make a new control; it decides below who owns the
    // control.
    bool created = false;
    ControlObject* pControl = controlFromConfigNode(node, QStringLiteral("Value"), &created);
    // Without a control the spin box gets an empty ConfigKey instead of a null pointer being
    // dereferenced.
    auto* pSpinBox = new WBeatSpinBox(
            m_pParent, pControl ? pControl->getKey() : ConfigKey(), 5, 0.03125, 512.0);
    setupBaseWidget(node, pSpinBox);
    pSpinBox->setup(node, *m_pContext);
    // Only a control made for this node becomes a child of the spin box and is deleted with it.
    // One that existed before belongs to someone else and must not be reparented.
    if (created) {
        pControl->setParent(pSpinBox);
    }
    return pSpinBox;
}

QWidget* LegacySkinParser::parseWidgetStack(const QDomElement& node) {
    // The controls are looked up before the stack exists because its constructor takes them. Each
    // has its own flag, so ownership can be settled once there is a stack to own them.
    bool createdNext = false;
    ControlObject* pNext = controlFromConfigNode(node, QStringLiteral("NextControl"), &createdNext);
    bool createdPrev = false;
    ControlObject* pPrev = controlFromConfigNode(node, QStringLiteral("PrevControl"), &createdPrev);

    ControlObject* pPage = nullptr;
    bool createdPage = false;
    const QString currentPage = node.attribute(QStringLiteral("currentpage"));
    // Without a currentpage attribute pPage stays null and createdPage false, so the ownership
    // loop below skips it. The persist attribute is read only when a page control is named.
    if (!currentPage.isEmpty()) {
        const bool persist = m_pContext->selectAttributeBool(node, QStringLiteral("persist"), false);
        pPage = controlFromConfigKey(
                ConfigKey::parseCommaSeparated(currentPage), persist, &createdPage);
    }

    auto* pStack = new WWidgetStack(m_pParent, pNext, pPrev, pPage);
    pStack->setObjectName(QStringLiteral("WidgetStack"));
    pStack->setContentsMargins(0, 0, 0, 0);
    setupBaseWidget(node, pStack);

    // Newly created controls live as long as the stack. The flag is tested before the pointer is
    // used, which lets null entries pass through the loop.
    for (const auto& [pControl, created] : {std::pair{pNext, createdNext},
                 std::pair{pPrev, createdPrev}, std::pair{pPage, createdPage}}) {
        if (created) {
            pControl->setParent(pStack);
        }
    }

    const QDomNode children = SkinContext::selectNode(node, QStringLiteral("Children"));
    QWidget* pOldParent = m_pParent;
    // The pages are created as children of the stack; the old parent is restored after the loop.
    // This loop does not use parseChildren because it needs each element's own attributes, trigger
    // and on_hide_select, next to its widget.
    m_pParent = pStack;
    for (QDomNode child = children.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement()) {
            continue;
        }
        const QDomElement element = child.toElement();
        const QList<QWidget*> widgets = parseNode(element);
        // An element without a widget adds no page, so the pages after it move up by one place: if
        // the second of three elements yields nothing, the third becomes the second page added.
        if (widgets.isEmpty()) {
            SKIN_WARNING(element) << "WidgetStack child produced no widget.";
            continue;
        }
        if (widgets.size() > 1) {
            SKIN_WARNING(element) << "WidgetStack child produced multiple widgets."
                                  << "All but the first are ignored.";
        }
        QWidget* pPageWidget = widgets.first();

        // Stays null for a page without a trigger attribute, and is passed on like that.
        ControlObject* pTrigger = nullptr;
        const QString trigger = element.attribute(QStringLiteral("trigger"));
        if (!trigger.isEmpty()) {
            bool createdTrigger = false;
            pTrigger = controlFromConfigKey(
                    ConfigKey::parseCommaSeparated(trigger), false, &createdTrigger);
            // A new trigger control belongs to its page, not to the stack, and so goes away with
            // the page.
            if (createdTrigger) {
                pTrigger->setParent(pPageWidget);
            }
        }
        bool ok = false;
        // Read as a decimal number: "2" gives 2, while a missing attribute or text such as "abc"
        // fails to convert and becomes -1. Testing ok matters because toInt returns 0 on failure,
        // which could not be told from a real "0".
        int hideIndex = element.attribute(QStringLiteral("on_hide_select")).toInt(&ok, 10);
        if (!ok) {
            hideIndex = -1;
        }
        pStack->addWidgetWithControl(pPageWidget, pTrigger, hideIndex);
    }
    m_pParent = pOldParent;

    // Runs after the pages have been added, unlike in parseStandardWidget, where Init directly
    // follows the widget's own set-up.
    pStack->Init();
    return pStack;
}

QWidget* LegacySkinParser::parseSizeAwareStack(const QDomElement& node) {
    auto* pStack = new WSizeAwareStack(m_pParent);
    pStack->setObjectName(QStringLiteral("SizeAwareStack"));
    pStack->setContentsMargins(0, 0, 0, 0);
    setupBaseWidget(node, pStack);

    const QDomNode children = SkinContext::selectNode(node, QStringLiteral("Children"));
    QWidget* pOldParent = m_pParent;
    // Same parent switch as in parseWidgetStack, but the children need no controls or indexes, so
    // only the first widget of each element is added.
    m_pParent = pStack;
    for (QDomNode child = children.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement()) {
            continue;
        }
        const QList<QWidget*> widgets = parseNode(child.toElement());
        if (widgets.isEmpty()) {
            SKIN_WARNING(child) << "SizeAwareStack child produced no widget.";
            continue;
        }
        if (widgets.size() > 1) {
            SKIN_WARNING(child) << "SizeAwareStack child produced multiple widgets."
                                << "All but the first are ignored.";
        }
        pStack->addWidget(widgets.first());
    }
    m_pParent = pOldParent;
    return pStack;
}

QWidget* LegacySkinParser::parseWidgetGroupElement(const QDomElement& node) {
    auto* pGroup = new WWidgetGroup(m_pParent);
    setupBaseWidget(node, pGroup);
    pGroup->setup(node, *m_pContext);
    pGroup->Init();
    // The group is fully set up before its children are parsed. parseChildren returns only when
    // all of them exist and m_pParent is restored; the children are then added in document order,
    // including every widget of an element that produced several.
    for (const QList<QWidget*>& widgets : parseChildren(node, pGroup)) {
        for (QWidget* pChild : widgets) {
            pGroup->addWidget(pChild);
        }
    }
    return pGroup;
}

QWidget* LegacySkinParser::parseSplitter(const QDomElement& node) {
    auto* pSplitter = new WSplitter(m_pParent, m_pConfig);
    setupBaseWidget(node, pSplitter);
    // The panes have to be added before setup, the opposite of parseWidgetGroupElement, since
    // setup works with the number of panes.
    for (const QList<QWidget*>& widgets : parseChildren(node, pSplitter)) {
        for (QWidget* pChild : widgets) {
            pSplitter->addWidget(pChild);
        }
    }
    // Knows the number of panes now.
    pSplitter->setup(node, *m_pContext);
    pSplitter->Init();
    return pSplitter;
}

QWidget* LegacySkinParser::parseSingletonContainer(const QDomElement& node) {
    return parseStandardWidget(node, new WSingletonContainer(m_pParent));
}

QWidget* LegacySkinParser::parseSliderComposed(const QDomElement& node) {
    return parseStandardWidget(node, new WSliderComposed(m_pParent));
}

QWidget* LegacySkinParser::parseSpinny(const QDomElement& node) {
    const QString group = lookupGroup(node);
    // Tested before anything touches the waveform factory. The label stands in for the spinny and
    // is returned as it is: the node's size, style and connections are not applied to it.
    if (CommandLineArgs::instance().getSafeMode()) {
        auto* pLabel = new WLabel(m_pParent);
        pLabel->setText(tr("Safe Mode Enabled"));
        return pLabel;
    }
    WaveformWidgetFactory* pFactory = WaveformWidgetFactory::instanceIfCreated();
    // Either OpenGL or OpenGL ES is enough. A factory that was never created counts as no support
    // and gives the same label, so pFactory is not null below this point.
    if (!pFactory || !(pFactory->isOpenGlAvailable() || pFactory->isOpenGlesAvailable())) {
        auto* pLabel = new WLabel(m_pParent);
        pLabel->setText(tr("No OpenGL\nsupport."));
        return pLabel;
    }
    BaseTrackPlayer* pPlayer = playerOfGroup(group);
    auto* pSpinny = new WSpinny(m_pParent, group, m_pConfig, m_pVCManager, pPlayer);
    setupBaseWidget(node, pSpinny);
    // Rendering and swapping are separate signals of the factory; the spinny does not start either
    // by itself here.
    connect(pFactory, &WaveformWidgetFactory::renderSpinnies, pSpinny, &WSpinny::render);
    connect(pFactory, &WaveformWidgetFactory::swapSpinnies, pSpinny, &WSpinny::swap);
    if (m_pPlayerManager) {
        connect(pSpinny, &WSpinny::trackDropped, m_pPlayerManager,
                &PlayerManager::slotLoadToPlayer);
    }
    pSpinny->setup(node, *m_pContext);
    installEventFilters(pSpinny);
    pSpinny->Init();
    return pSpinny;
}

QWidget* LegacySkinParser::parseCoverArt(const QDomElement& node) {
    const QString group = lookupGroup(node);
    BaseTrackPlayer* pPlayer = playerOfGroup(group);
    auto* pCoverArt = new WCoverArt(m_pParent, m_pConfig, group, pPlayer);
    setupBaseWidget(node, pCoverArt);
    pCoverArt->setup(node, *m_pContext);
    // Without a group it is the library's cover, which follows the library
    // hub's selection.
    if (group.isEmpty()) {
        if (m_pLibrary) {
            connect(m_pLibrary, &Library::switchToView, pCoverArt, &WCoverArt::slotReset);
            connect(m_pLibrary,
                    &Library::enableCoverArtDisplay,
                    pCoverArt,
                    &WCoverArt::slotEnable);
            connect(m_pLibrary, &Library::trackSelected, pCoverArt, &WCoverArt::slotLoadTrack);
        }
    } else if (pPlayer && m_pPlayerManager) {
        connect(pCoverArt, &WCoverArt::trackDropped, m_pPlayerManager,
                &PlayerManager::slotLoadToPlayer);
    }
    return pCoverArt;
}

QWidget* LegacySkinParser::parseVuMeter(const QDomElement& node) {
    auto* pMeter = new WVuMeter(m_pParent);
    QWidget* pWidget = parseStandardWidget(node, pMeter);
    // Repaints on the frame tick when its value changed.
    if (WaveformWidgetFactory* pFactory = WaveformWidgetFactory::instanceIfCreated()) {
        pFactory->addTimerListener(pMeter);
    }
    return pWidget;
}

QWidget* LegacySkinParser::parseVisual(const QDomElement& node) {
    const QString group = lookupGroup(node);
    BaseTrackPlayer* pPlayer = playerOfGroup(group);
    // No player means no widget; this covers an empty group and a missing player manager as well,
    // see playerOfGroup.
    if (!pPlayer) {
        return nullptr;
    }
    WaveformWidgetFactory* pFactory = WaveformWidgetFactory::instanceIfCreated();
    if (!pFactory) {
        SKIN_WARNING(node) << "No waveform display without the waveform widget factory";
        return nullptr;
    }
    auto* pViewer = new WWaveformViewer(
            QString::fromLatin1(internGroupString(group)), m_pConfig, m_pParent);
    pViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The factory equips the viewer before the event filters, the common set-up and Init run.
    pFactory->setWaveformWidget(pViewer, node, *m_pContext);
    installEventFilters(pViewer);
    setupBaseWidget(node, pViewer);
    pViewer->Init();

    connect(pPlayer, &BaseTrackPlayer::newTrackLoaded, pViewer, &WWaveformViewer::slotTrackLoaded);
    connect(pPlayer, &BaseTrackPlayer::loadingTrack, pViewer, &WWaveformViewer::slotLoadingTrack);
    if (m_pPlayerManager) {
        connect(pViewer, &WWaveformViewer::trackDropped, m_pPlayerManager,
                &PlayerManager::slotLoadToPlayer);
    }
    // A signal sent before the connections above were made does not reach the viewer, so a track
    // already in the player is handed over directly. The pointer may be null when the deck is
    // empty.
    pViewer->slotTrackLoaded(pPlayer->getLoadedTrack());
    return pViewer;
}

// A non-null result proves that m_pPlayerManager is set too, so callers that return early on null
// can connect to the manager without testing it again.
BaseTrackPlayer* LegacySkinParser::playerOfGroup(const QString& group) const {
    if (!m_pPlayerManager || group.isEmpty()) {
        return nullptr;
    }
    return m_pPlayerManager->getPlayer(group);
}

QWidget* LegacySkinParser::parseOverview(const QDomElement& node) {
    const QString group = lookupGroup(node);
    BaseTrackPlayer* pPlayer = playerOfGroup(group);
    if (!pPlayer) {
        return nullptr;
    }
    // The overview gets the bare pointer, which stays valid after this function returns; a pointer
    // into a local byte array would not.
    const char* pGroup = internGroupString(group);
    // 2 is used both when there is no configuration and when the key has no value. Only 0 and 1
    // are told apart below, so 2 and any other number, say 7, lead to WOverviewRGB.
    const int type = m_pConfig
            ? m_pConfig->getValue(ConfigKey(QStringLiteral("[Waveform]"),
                                          QStringLiteral("WaveformOverviewType")),
                      2)
            : 2;
    WOverview* pOverview = nullptr;
    if (type == 0) {
        pOverview = new WOverviewLMH(pGroup, m_pConfig, m_pParent);
    } else if (type == 1) {
        pOverview = new WOverviewHSV(pGroup, m_pConfig, m_pParent);
    } else {
        pOverview = new WOverviewRGB(pGroup, m_pConfig, m_pParent);
    }
    connect(pOverview, &WOverview::trackDropped, m_pPlayerManager,
            &PlayerManager::slotLoadToPlayer);
    setupBaseWidget(node, pOverview);
    pOverview->setup(node, *m_pContext);
    installEventFilters(pOverview);
    pOverview->Init();

    connect(pPlayer, &BaseTrackPlayer::newTrackLoaded, pOverview, &WOverview::slotTrackLoaded);
    connect(pPlayer, &BaseTrackPlayer::loadingTrack, pOverview, &WOverview::slotLoadingTrack);
    // A track that is already loaded shows at once.
    const TrackPointer pTrack = pPlayer->getLoadedTrack();
    // Replays the two steps of a normal load in their order, with an empty old track. Unlike
    // parseTrackWidgetLabel, this also happens when pTrack is null.
    pOverview->slotLoadingTrack(pTrack, TrackPointer());
    pOverview->slotTrackLoaded(pTrack);
    return pOverview;
}

template<class T>
QWidget* LegacySkinParser::parseTrackWidgetLabel(const QDomElement& node) {
    const QString group = lookupGroup(node);
    BaseTrackPlayer* pPlayer = playerOfGroup(group);
    if (!pPlayer) {
        return nullptr;
    }
    // T must take these three constructor arguments and have the two slots and the trackDropped
    // signal used below.
    auto* pWidget = new T(QString::fromLatin1(internGroupString(group)), m_pConfig, m_pParent);
    parseLabelWidget(node, pWidget);
    connect(pPlayer, &BaseTrackPlayer::newTrackLoaded, pWidget, &T::slotTrackLoaded);
    connect(pPlayer, &BaseTrackPlayer::loadingTrack, pWidget, &T::slotLoadingTrack);
    connect(pWidget, &T::trackDropped, m_pPlayerManager, &PlayerManager::slotLoadToPlayer);
    // An empty deck leaves the label as its set-up made it; the slot is not called with a null
    // track.
    if (const TrackPointer pTrack = pPlayer->getLoadedTrack()) {
        pWidget->slotTrackLoaded(pTrack);
    }
    return pWidget;
}

QWidget* LegacySkinParser::parseText(const QDomElement& node) {
    return parseTrackWidgetLabel<WTrackText>(node);
}

QWidget* LegacySkinParser::parseTrackProperty(const QDomElement& node) {
    return parseTrackWidgetLabel<WTrackProperty>(node);
}

QWidget* LegacySkinParser::parseStarRating(const QDomElement& node) {
    const QString group = lookupGroup(node);
    BaseTrackPlayer* pPlayer = playerOfGroup(group);
    if (!pPlayer) {
        return nullptr;
    }
    auto* pRating = new WStarRating(group, m_pParent);
    setupTooltip(node, pRating);
    setupWidget(node, pRating);
    pRating->setup(node, *m_pContext);
    // slotTrackLoaded has two overloads, so qOverload has to name the one meant: newTrackLoaded
    // passes its track on, while playerEmpty calls the version without arguments.
    connect(pPlayer, &BaseTrackPlayer::newTrackLoaded, pRating,
            qOverload<TrackPointer>(&WStarRating::slotTrackLoaded));
    connect(pPlayer, &BaseTrackPlayer::playerEmpty, pRating,
            qOverload<>(&WStarRating::slotTrackLoaded));
    if (const TrackPointer pTrack = pPlayer->getLoadedTrack()) {
        pRating->slotTrackLoaded(pTrack);
    }
    return pRating;
}

QWidget* LegacySkinParser::parseEffectSelector(const QDomElement& node) {
    return parseStandardWidget(node, new WEffectSelector(m_pParent, m_pEffectsManager));
}

template<class T>
QWidget* LegacySkinParser::parseEffectParameterWidget(
        const QDomElement& node, T* pWidget, bool preferLeft, const char* warning) {
    // Comes first because the connections read below are made during the set-up; before it the
    // lists would not yet reflect the node.
    parseStandardWidget(node, pWidget);
    // With preferLeft, one left and two plain connections give the left one; with no left
    // connection the plain list is used. Without preferLeft the left list is ignored even if it
    // has entries.
    const QList<ControlParameterWidgetConnection*>& attached =
            preferLeft && !pWidget->leftConnections().isEmpty() ? pWidget->leftConnections()
                                                                : pWidget->connections();
    if (attached.isEmpty()) {
        SKIN_WARNING(node) << warning;
    } else {
        // Only the first connection's key chooses the parameter slot; further ones do not affect
        // it. If there is none, the widget is still returned, but without a slot.
        pWidget->setupEffectParameterSlot(attached.first()->getKey());
    }
    return pWidget;
}

QWidget* LegacySkinParser::parseEffectPushButton(const QDomElement& node) {
    // The button is driven by its left connection, else by its plain one.
    return parseEffectParameterWidget(node, new WEffectPushButton(m_pParent, m_pEffectsManager),
            true, "EffectPushButton node could not attach to effect parameter.");
}

QWidget* LegacySkinParser::parseEffectParameterKnob(const QDomElement& node) {
    return parseEffectParameterWidget(node,
            new WEffectParameterKnob(m_pParent, m_pEffectsManager), false,
            "EffectParameterKnob node could not attach to effect parameter.");
}

QWidget* LegacySkinParser::parseEffectParameterKnobComposed(const QDomElement& node) {
    return parseEffectParameterWidget(node,
            new WEffectParameterKnobComposed(m_pParent, m_pEffectsManager), false,
            "EffectParameterKnobComposed node could not attach to effect parameter.");
}

// This and the three handlers below use the label order, and hand the effects manager to the
// constructor. They attach no parameter slot here, unlike the handlers that go through
// parseEffectParameterWidget.
QWidget* LegacySkinParser::parseEffectChainName(const QDomElement& node) {
    return parseLabelWidget(node, new WEffectChain(m_pParent, m_pEffectsManager));
}

QWidget* LegacySkinParser::parseEffectName(const QDomElement& node) {
    return parseLabelWidget(node, new WEffect(m_pParent, m_pEffectsManager));
}

QWidget* LegacySkinParser::parseEffectParameterName(const QDomElement& node) {
    return parseLabelWidget(node, new WEffectParameter(m_pParent, m_pEffectsManager));
}

QWidget* LegacySkinParser::parseEffectButtonParameterName(const QDomElement& node) {
    return parseLabelWidget(node, new WEffectButtonParameter(m_pParent, m_pEffectsManager));
}
