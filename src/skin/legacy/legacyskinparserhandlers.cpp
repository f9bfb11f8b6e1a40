// The element handlers of LegacySkinParser: one per widget element name.

#include <QDomElement>
#include <QPalette>
#include <QWidget>

#include "control/controlobject.h"
#include "mixer/playermanager.h"
#include "skin/legacy/legacyskinparser.h"
#include "skin/skincontext.h"
#include "widget/wbattery.h"
#include "widget/wbeatspinbox.h"
#include "widget/wcombobox.h"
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
#include "widget/wsizeawarestack.h"
#include "widget/wstatuslight.h"
#include "widget/wtime.h"
#include "widget/wwidgetstack.h"

#define SKIN_WARNING(node) m_pContext->logWarning(__FILE__, __LINE__, (node))

// Construct; common set-up; the widget's own set-up; event filters; Init.
template<class T>
QWidget* LegacySkinParser::parseStandardWidget(const QDomElement& node, T* pWidget) {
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
    pWidget->setup(node, *m_pContext);
    setupBaseWidget(node, pWidget);
    installEventFilters(pWidget);
    pWidget->Init();
    return pWidget;
}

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

QList<QList<QWidget*>> LegacySkinParser::parseChildren(
        const QDomElement& node, QWidget* pContainer) {
    QList<QList<QWidget*>> results;
    const QDomNode children = SkinContext::selectNode(node, QStringLiteral("Children"));
    QWidget* pOldParent = m_pParent;
    m_pParent = pContainer;
    for (QDomNode child = children.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) {
            results.append(parseNode(child.toElement()));
        }
    }
    m_pParent = pOldParent;
    return results;
}

QWidget* LegacySkinParser::parseUnavailable(const QDomElement& node) {
    SKIN_WARNING(node) << "The element" << node.nodeName()
                       << "is not available in this program; it gives no widget.";
    return nullptr;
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
    QPalette palette;
    palette.setBrush(QPalette::Button, Qt::NoBrush);
    pWidget->setPalette(palette);
    return pWidget;
}

QWidget* LegacySkinParser::parseKey(const QDomElement& node) {
    return parseLabelWidget(node, new WKey(lookupGroup(node), m_pParent));
}

QWidget* LegacySkinParser::parseBattery(const QDomElement& node) {
    auto* pBattery = new WBattery(m_pParent);
    setupTooltip(node, pBattery);
    setupWidget(node, pBattery);
    pBattery->setup(node, *m_pContext);
    setupConnections(node, pBattery);
    installEventFilters(pBattery);
    return pBattery;
}

QWidget* LegacySkinParser::parseBeatSpinBox(const QDomElement& node) {
    bool created = false;
    ControlObject* pControl = controlFromConfigNode(node, QStringLiteral("Value"), &created);
    auto* pSpinBox = new WBeatSpinBox(
            m_pParent, pControl ? pControl->getKey() : ConfigKey(), 5, 0.03125, 512.0);
    setupBaseWidget(node, pSpinBox);
    pSpinBox->setup(node, *m_pContext);
    if (created) {
        pControl->setParent(pSpinBox);
    }
    return pSpinBox;
}

QWidget* LegacySkinParser::parseWidgetStack(const QDomElement& node) {
    bool createdNext = false;
    ControlObject* pNext = controlFromConfigNode(node, QStringLiteral("NextControl"), &createdNext);
    bool createdPrev = false;
    ControlObject* pPrev = controlFromConfigNode(node, QStringLiteral("PrevControl"), &createdPrev);

    ControlObject* pPage = nullptr;
    bool createdPage = false;
    const QString currentPage = node.attribute(QStringLiteral("currentpage"));
    if (!currentPage.isEmpty()) {
        const bool persist = m_pContext->selectAttributeBool(node, QStringLiteral("persist"), false);
        pPage = controlFromConfigKey(
                ConfigKey::parseCommaSeparated(currentPage), persist, &createdPage);
    }

    auto* pStack = new WWidgetStack(m_pParent, pNext, pPrev, pPage);
    pStack->setObjectName(QStringLiteral("WidgetStack"));
    pStack->setContentsMargins(0, 0, 0, 0);
    setupBaseWidget(node, pStack);

    for (const auto& [pControl, created] : {std::pair{pNext, createdNext},
                 std::pair{pPrev, createdPrev}, std::pair{pPage, createdPage}}) {
        if (created) {
            pControl->setParent(pStack);
        }
    }

    const QDomNode children = SkinContext::selectNode(node, QStringLiteral("Children"));
    QWidget* pOldParent = m_pParent;
    m_pParent = pStack;
    for (QDomNode child = children.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement()) {
            continue;
        }
        const QDomElement element = child.toElement();
        const QList<QWidget*> widgets = parseNode(element);
        if (widgets.isEmpty()) {
            SKIN_WARNING(element) << "WidgetStack child produced no widget.";
            continue;
        }
        if (widgets.size() > 1) {
            SKIN_WARNING(element) << "WidgetStack child produced multiple widgets."
                                  << "All but the first are ignored.";
        }
        QWidget* pPageWidget = widgets.first();

        ControlObject* pTrigger = nullptr;
        const QString trigger = element.attribute(QStringLiteral("trigger"));
        if (!trigger.isEmpty()) {
            bool createdTrigger = false;
            pTrigger = controlFromConfigKey(
                    ConfigKey::parseCommaSeparated(trigger), false, &createdTrigger);
            if (createdTrigger) {
                pTrigger->setParent(pPageWidget);
            }
        }
        bool ok = false;
        int hideIndex = element.attribute(QStringLiteral("on_hide_select")).toInt(&ok, 10);
        if (!ok) {
            hideIndex = -1;
        }
        pStack->addWidgetWithControl(pPageWidget, pTrigger, hideIndex);
    }
    m_pParent = pOldParent;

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
    // The group widget comes with the container widgets; until then a
    // layout skin has no root.
    return parseUnavailable(node);
}
