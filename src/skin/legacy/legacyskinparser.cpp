/*
 * Builds the widget tree of a skin from its skin.xml. parseSkin reads the file, creates the
 * controls the manifest asks for, installs the colour scheme and then walks the elements:
 * parseNode guards the depth, parseNodeWithin picks a handler by element name, and templates lead
 * back into parseNode with a context of their own. The setup methods apply the names, sizes,
 * styles, tooltips and control connections that elements share. m_pContext, m_pParent and the
 * limit counters are state of the running parse, which parseSkin has to set first.
 */
#include "skin/legacy/legacyskinparser.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "controllers/controllerlearningeventfilter.h"
#include "controllers/keyboard/keyboardeventfilter.h"
#include "controllers/manager/controllermanager.h"
#include "skin/legacy/colorschemeparser.h"
#include "skin/skinfiles.h"
#include "skin/skincontext.h"
#include "skin/tooltips.h"
#include "skin/valuetransformer.h"
#include "util/cmdlineargs.h"
#include "util/cuttext.h"
#include "util/logger.h"
#include "util/outsidexml.h"
#include "util/scopedtimer.h"
#include "util/xmlparse.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wbasewidget.h"
#include "widget/wpixmapstore.h"
#include "widget/wpushbutton.h"
#include "skin/wskincolor.h"
#include "widget/wslidercomposed.h"
#include "widget/wwidget.h"

// Expands to a member call, so it needs a non-static method and a context already in m_pContext;
// openSkin, being static, logs through kLogger instead.
#define SKIN_WARNING(node) m_pContext->logWarning(__FILE__, __LINE__, (node))

namespace {

const tarvo::Logger kLogger("LegacySkinParser");

// Templates nest this deep at most; a deeper one is refused, so that a skin
// whose templates instantiate each other in a cycle ends.
constexpr int kMaxTemplateDepth = 32;
// A skin is outside input: one that instantiates more templates or builds
// more widgets than these is refused, so that templates which include each
// other many times cannot hang the program or exhaust its memory.
constexpr int kMaxTemplateInstances = 2000;
constexpr int kMaxWidgets = 10000;
// Each template file is nested no deeper than OutsideXml::kMaxDepth; so
// are the elements of all files that a skin's templates nest.
constexpr int kMaxNodeDepth = OutsideXml::kMaxDepth;

// The file's whole content in the local 8-bit encoding; empty when it
// is refused or cannot be read.
QString readStyleFile(const QString& name) {
    QByteArray bytes;
    if (!SkinFiles::read(name, OutsideFile::Kind::Style, &bytes)) {
        return QString();
    }
    return QString::fromLocal8Bit(bytes);
}

// The parts of "a,b" before and after the first comma; without a comma
// both are the whole text.
void splitAtComma(const QString& text, QString* pFirst, QString* pSecond) {
    // "100f,20" gives "100f" and "20", and "e" gives "e" twice, so one value can stand for both
    // axes. Commas after the first stay in the second part.
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma < 0) {
        *pFirst = text;
        *pSecond = text;
    } else {
        *pFirst = text.left(comma);
        *pSecond = text.mid(comma + 1);
    }
}

} // namespace

// Only the tooltips are created here; the other members take the arguments as given. The keyboard
// filter and the controller manager may be null: shortcutForKey, installEventFilters and
// learningEventFilter test for that before use.
LegacySkinParser::LegacySkinParser(UserSettingsPointer pConfig,
        KeyboardEventFilter* pKeyboard,
        PlayerManager* pPlayerManager,
        ControllerManager* pControllerManager,
        Library* pLibrary,
        VinylControlManager* pVCMan,
        EffectsManager* pEffectsManager,
        RecordingManager* pRecordingManager)
        : m_pConfig(pConfig),
          m_pKeyboard(pKeyboard),
          m_pPlayerManager(pPlayerManager),
          m_pControllerManager(pControllerManager),
          m_pLibrary(pLibrary),
          m_pVCManager(pVCMan),
          m_pEffectsManager(pEffectsManager),
          m_pRecordingManager(pRecordingManager),
          m_pTooltips(std::make_unique<Tooltips>()) {
}

LegacySkinParser::~LegacySkinParser() = default;

bool LegacySkinParser::canParse(const QString& skinPath) {
    const QDir skinDir(skinPath);
    return skinDir.exists() && skinDir.exists(QStringLiteral("skin.xml"));
}

// static
QDomElement LegacySkinParser::openSkin(const QString& skinPath, QString* pError) {
    // Every failure ends in a null element, and the reason goes to pError when the caller passed
    // one. On success the returned root and its subtree outlive the local document, since QDom
    // nodes are reference counted.
    const QDir skinDir(skinPath);
    const QString skinXmlPath = skinDir.filePath(QStringLiteral("skin.xml"));
    const auto fail = [&](const QString& reason) {
        if (pError) {
            *pError = QStringLiteral("%1: %2").arg(skinXmlPath, reason);
        }
        return QDomElement();
    };
    if (!skinDir.exists()) {
        kLogger.debug() << "LegacySkinParser::openSkin - skin dir do not exist:" << skinPath;
        return fail(QStringLiteral("no such skin folder"));
    }
    QByteArray bytes;
    QString readError;
    if (!OutsideFile::read(skinXmlPath, OutsideFile::Kind::Xml, &bytes, &readError)) {
        kLogger.warning().noquote() << "Skin file not read:" << readError;
        return fail(readError);
    }
    QDomDocument skin(QStringLiteral("skin"));
    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    if (!XmlParse::setContent(&skin, bytes, &errorMessage, &errorLine, &errorColumn)) {
        const QString reason = QStringLiteral("%1 at line %2, column %3")
                                       .arg(errorMessage)
                                       .arg(errorLine)
                                       .arg(errorColumn);
        kLogger.warning().noquote() << "Skin file" << skinXmlPath << "not read:" << reason;
        return fail(reason);
    }
    return skin.documentElement();
}

// static
tarvo::skin::SkinManifest LegacySkinParser::getSkinManifest(const QDomElement& skinDocument) {
    // A skin without a manifest element gets an empty manifest, so parseSkin finds no attributes
    // to create and goes on.
    tarvo::skin::SkinManifest manifest;
    const QDomNode manifestNode = skinDocument.namedItem(QStringLiteral("manifest"));
    if (manifestNode.isNull() || !manifestNode.isElement()) {
        return manifest;
    }
    const auto text = [&manifestNode](const char* name) {
        return XmlParse::selectNodeQString(manifestNode, QLatin1String(name)).toStdString();
    };
    manifest.set_title(text("title"));
    manifest.set_author(text("author"));
    manifest.set_version(text("version"));
    manifest.set_language(text("language"));
    manifest.set_description(text("description"));
    manifest.set_license(text("license"));

    const QDomElement attributes = manifestNode.firstChildElement(QStringLiteral("attributes"));
    if (!attributes.isNull()) {
        const QDomNodeList attributeNodes =
                attributes.elementsByTagName(QStringLiteral("attribute"));
        for (int i = 0; i < attributeNodes.count(); ++i) {
            const QDomElement attributeNode = attributeNodes.item(i).toElement();
            tarvo::skin::SkinManifest::Attribute* pAttribute = manifest.add_attribute();
            pAttribute->set_config_key(
                    attributeNode.attribute(QStringLiteral("config_key")).toStdString());
            pAttribute->set_persist(
                    attributeNode.attribute(QStringLiteral("persist")).toLower() ==
                    QLatin1String("true"));
            // The value is kept as text; parseSkin converts it to a number and skips the attribute
            // if that fails.
            pAttribute->set_value(attributeNode.text().toStdString());
        }
    }
    return manifest;
}

// static
QStringList LegacySkinParser::getSkinColorSchemes(const QString& skinPath) {
    // If the skin cannot be read the root is null, so is the node looked up in it, and the list
    // stays empty. Otherwise the names are those that setupLegacyColorSchemes compares with the
    // configured scheme.
    QStringList schemes;
    const QDomElement root = openSkin(skinPath);
    const QDomNode schemesNode = root.namedItem(QStringLiteral("Schemes"));
    if (!schemesNode.isNull() && schemesNode.isElement()) {
        for (QDomNode scheme = schemesNode.firstChild(); !scheme.isNull();
                scheme = scheme.nextSibling()) {
            schemes.append(XmlParse::selectNodeQString(scheme, QStringLiteral("Name")));
        }
    }
    return schemes;
}

// Returns the root widget, or null with the reason in m_error when the file cannot be read, a
// limit is reached or no widget comes out. Controls already created for the manifest are deleted
// again in these cases.
QWidget* LegacySkinParser::parseSkin(const QString& skinPath, QWidget* pParent) {
    ScopedTimer timer("SkinLoader::parseSkin");
    kLogger.debug() << "LegacySkinParser loading skin:" << skinPath;

    m_scriptStopMessage.clear();
    // The context has to exist before the steps below can go wrong, as SKIN_WARNING reports
    // through it.
    m_pContext = std::make_unique<SkinContext>(
            m_pConfig, skinPath + QStringLiteral("/skin.xml"), m_scriptLimits);
    m_pContext->setSkinBasePath(skinPath);
    m_pContext->setScaleFactor(m_scaleFactor);

    if (m_pParent) {
        kLogger.debug() << "ERROR: Somehow a parent already exists -- you are probably "
                           "re-using a LegacySkinParser which is not advisable!";
    }
    m_error.clear();
    const QDomElement skinDocument = openSkin(skinPath, &m_error);
    if (skinDocument.isNull()) {
        kLogger.debug() << "LegacySkinParser::parseSkin - failed for skin:" << skinPath;
        return nullptr;
    }

    const tarvo::skin::SkinManifest manifest = getSkinManifest(skinDocument);
    QList<ControlObject*> createdAttributes;
    for (int i = 0; i < manifest.attribute_size(); ++i) {
        const tarvo::skin::SkinManifest::Attribute& attribute = manifest.attribute(i);
        const QString valueText = QString::fromStdString(attribute.value());
        bool ok = false;
        const double value = valueText.toDouble(&ok);
        if (!ok) {
            SKIN_WARNING(skinDocument)
                    << "Error reading double value from skin attribute: " << valueText;
            continue;
        }
        const ConfigKey configKey = ConfigKey::parseCommaSeparated(
                QString::fromStdString(attribute.config_key()));
        // A persistent attribute seeds the configuration only while there is no value under its
        // key, so what is already stored wins over the skin's default. The number is written with
        // six significant digits: 0.1234567 becomes 0.123457.
        if (attribute.persist() && m_pConfig && !configKey.isEmpty() &&
                m_pConfig->getValueString(configKey).isEmpty()) {
            m_pConfig->set(configKey, ConfigValue(QString::number(value, 'g', 6)));
        }
        bool created = false;
        ControlObject* pControl = controlFromConfigKey(configKey, attribute.persist(), &created);
        if (!pControl) {
            continue;
        }
        // Controls made here have no parent yet: they are collected so that a failed parse can
        // delete them and a successful one can make them children of the root widget, which then
        // deletes them with itself. Controls that existed before keep their owner.
        if (created) {
            createdAttributes.append(pControl);
        }
        // A non-persistent attribute takes the skin's value at each load, also when its control
        // already exists; a persistent one is not set here.
        if (!attribute.persist()) {
            if (created) {
                pControl->set(value);
            } else {
                ControlObject::set(configKey, value);
            }
        }
    }

    // The loaders must be installed before parseNode builds widgets, since pixmaps and colours are
    // fetched through them. The style lands in m_schemeStyle, where the next setupWidget call
    // picks it up.
    ColorSchemeParser::setupLegacyColorSchemes(skinDocument, m_pConfig, &m_schemeStyle);

    m_pParent = pParent;
    // The limits count for one skin: without the reset a second parse would start with the counts,
    // and the refusal, of the one before.
    m_templateCount = 0;
    m_widgetCount = 0;
    m_nodeDepth = 0;
    m_limitReached = false;
    const QList<QWidget*> widgets = parseNode(skinDocument);
    m_scriptStopMessage = m_pContext->scriptStopMessage();
    kLogger.debug() << "The skin's scripts took" << m_pContext->scriptMillis() << "ms";
    // Reaching a limit only keeps further elements from being built, so a partly built tree can
    // still come back. It is deleted here, and the reason is prefixed with the file it belongs to.
    if (m_limitReached) {
        SKIN_WARNING(skinDocument) << "Skin refused:" << skinPath;
        m_error = QStringLiteral("%1: %2").arg(m_pContext->getXmlPath(), m_error);
        qDeleteAll(widgets);
        qDeleteAll(createdAttributes);
        return nullptr;
    }
    if (widgets.isEmpty()) {
        SKIN_WARNING(skinDocument) << "Skin produced no widgets!";
        m_error = QStringLiteral("%1: no widgets").arg(m_pContext->getXmlPath());
        qDeleteAll(createdAttributes);
        return nullptr;
    }
    if (widgets.size() > 1) {
        SKIN_WARNING(skinDocument) << "Skin produced more than 1 widget!";
    }
    for (ControlObject* pControl : createdAttributes) {
        pControl->setParent(widgets.first());
    }
    return widgets.first();
}

// static
const QHash<QString, LegacySkinParser::ElementHandler>& LegacySkinParser::elementHandlers() {
    // Built once, on the first call, and then shared by all parsers. Names match exactly,
    // including case, and a new widget element needs an entry here for parseNodeWithin to
    // recognise it; elements that are not widgets themselves are handled there by name.
    static const QHash<QString, ElementHandler> handlers = {
            {QStringLiteral("SliderComposed"), &LegacySkinParser::parseSliderComposed},
            {QStringLiteral("PushButton"), &LegacySkinParser::parsePushButton},
            {QStringLiteral("EffectPushButton"), &LegacySkinParser::parseEffectPushButton},
            {QStringLiteral("ComboBox"), &LegacySkinParser::parseComboBox},
            {QStringLiteral("Overview"), &LegacySkinParser::parseOverview},
            {QStringLiteral("Visual"), &LegacySkinParser::parseVisual},
            {QStringLiteral("Text"), &LegacySkinParser::parseText},
            {QStringLiteral("TrackProperty"), &LegacySkinParser::parseTrackProperty},
            {QStringLiteral("StarRating"), &LegacySkinParser::parseStarRating},
            {QStringLiteral("VuMeter"), &LegacySkinParser::parseVuMeter},
            {QStringLiteral("StatusLight"), &LegacySkinParser::parseStatusLight},
            {QStringLiteral("Display"), &LegacySkinParser::parseDisplay},
            {QStringLiteral("BeatSpinBox"), &LegacySkinParser::parseBeatSpinBox},
            {QStringLiteral("NumberRate"), &LegacySkinParser::parseNumberRate},
            {QStringLiteral("NumberPos"), &LegacySkinParser::parseNumberPos},
            {QStringLiteral("Number"), &LegacySkinParser::parseNumber},
            {QStringLiteral("NumberBpm"), &LegacySkinParser::parseNumber},
            {QStringLiteral("NumberDb"), &LegacySkinParser::parseNumberDb},
            {QStringLiteral("Label"), &LegacySkinParser::parseLabel},
            {QStringLiteral("Knob"), &LegacySkinParser::parseKnob},
            {QStringLiteral("KnobComposed"), &LegacySkinParser::parseKnobComposed},
            {QStringLiteral("TableView"), &LegacySkinParser::parseTableView},
            {QStringLiteral("CoverArt"), &LegacySkinParser::parseCoverArt},
            {QStringLiteral("SearchBox"), &LegacySkinParser::parseSearchBox},
            {QStringLiteral("WidgetGroup"), &LegacySkinParser::parseWidgetGroupElement},
            {QStringLiteral("WidgetStack"), &LegacySkinParser::parseWidgetStack},
            {QStringLiteral("SizeAwareStack"), &LegacySkinParser::parseSizeAwareStack},
            {QStringLiteral("EffectChainName"), &LegacySkinParser::parseEffectChainName},
            {QStringLiteral("EffectName"), &LegacySkinParser::parseEffectName},
            {QStringLiteral("EffectSelector"), &LegacySkinParser::parseEffectSelector},
            {QStringLiteral("EffectParameterKnob"), &LegacySkinParser::parseEffectParameterKnob},
            {QStringLiteral("EffectParameterKnobComposed"),
                    &LegacySkinParser::parseEffectParameterKnobComposed},
            {QStringLiteral("EffectParameterName"), &LegacySkinParser::parseEffectParameterName},
            {QStringLiteral("EffectButtonParameterName"),
                    &LegacySkinParser::parseEffectButtonParameterName},
            {QStringLiteral("Spinny"), &LegacySkinParser::parseSpinny},
            {QStringLiteral("Time"), &LegacySkinParser::parseTime},
            {QStringLiteral("RecordingDuration"), &LegacySkinParser::parseRecordingDuration},
            {QStringLiteral("Splitter"), &LegacySkinParser::parseSplitter},
            {QStringLiteral("LibrarySidebar"), &LegacySkinParser::parseLibrarySidebar},
            {QStringLiteral("Library"), &LegacySkinParser::parseLibrary},
            {QStringLiteral("Key"), &LegacySkinParser::parseKey},
            {QStringLiteral("Battery"), &LegacySkinParser::parseBattery},
            {QStringLiteral("SingletonContainer"), &LegacySkinParser::parseSingletonContainer},
    };
    return handlers;
}

// Counts one more item and tells whether it may still be built. With kMaxWidgets the 10000th
// widget passes and the next sets m_limitReached, after which each call fails without counting, so
// that m_error keeps naming the first limit hit. The flag holds until parseSkin resets it.
bool LegacySkinParser::withinLimit(const QDomElement& node, int* pCount, int limit, const char* pWhat) {
    if (m_limitReached) {
        return false;
    }
    if (++*pCount <= limit) {
        return true;
    }
    SKIN_WARNING(node) << "Skin has more than" << limit << pWhat << "; it is not loaded.";
    m_error = QStringLiteral("more than %1 %2").arg(limit).arg(QLatin1String(pWhat));
    m_limitReached = true;
    return false;
}

// Entry point of the recursion: m_nodeDepth holds the number of elements open at the moment,
// across template files, so it bounds the recursion even where each single file is shallow. Once a
// limit is reached it returns empty lists at once, which lets the loops still running end without
// building more.
QList<QWidget*> LegacySkinParser::parseNode(const QDomElement& node) {
    if (m_limitReached) {
        return QList<QWidget*>();
    }
    if (m_nodeDepth >= kMaxNodeDepth) {
        SKIN_WARNING(node) << "Skin elements nested deeper than" << kMaxNodeDepth
                           << "levels, templates included; it is not loaded.";
        m_error = QStringLiteral("elements nested deeper than %1 levels, templates included")
                          .arg(kMaxNodeDepth);
        m_limitReached = true;
        return QList<QWidget*>();
    }
    // The increment and decrement must stay paired around the call; a return between them would
    // make the depth creep up from sibling to sibling.
    ++m_nodeDepth;
    const QList<QWidget*> widgets = parseNodeWithin(node);
    --m_nodeDepth;
    return widgets;
}

// Gives the widgets an element stands for: one or none for a widget element, any number for a
// Template, none for SetVariable and SingletonDefinition. An unknown name is reported and skipped
// without refusing the skin.
QList<QWidget*> LegacySkinParser::parseNodeWithin(const QDomElement& node) {
    const QString nodeName = node.nodeName();
    if (nodeName == QLatin1String("skin")) {
        QWidget* pRoot = parseSkinRoot(node);
        return pRoot ? QList<QWidget*>{pRoot} : QList<QWidget*>();
    }
    const auto handler = elementHandlers().constFind(nodeName);
    if (handler != elementHandlers().constEnd()) {
        // Counted before the handler runs, so elements whose handler returns null use up the limit
        // too.
        if (!withinLimit(node, &m_widgetCount, kMaxWidgets, "widgets")) {
            return QList<QWidget*>();
        }
        QWidget* pWidget = (this->*handler.value())(node);
        return pWidget ? QList<QWidget*>{pWidget} : QList<QWidget*>();
    }
    if (nodeName == QLatin1String("SetVariable")) {
        m_pContext->updateVariable(node);
    } else if (nodeName == QLatin1String("Template")) {
        return parseTemplate(node);
    } else if (nodeName == QLatin1String("SingletonDefinition")) {
        parseSingletonDefinition(node);
    } else {
        SKIN_WARNING(node) << "Invalid node name in skin:" << tarvo::cutText(nodeName);
    }
    return QList<QWidget*>();
}

// The Layout element decides the kind of skin. With one, the root goes through the same handler as
// a WidgetGroup element; without one, the children are parsed onto an inner widget, which an outer
// widget holds in a layout without margins.
QWidget* LegacySkinParser::parseSkinRoot(const QDomElement& root) {
    const QString layout = m_pContext->selectString(root, QStringLiteral("Layout"));
    if (!layout.isEmpty()) {
        kLogger.debug() << "Skin is a" << ">=1.12.0" << "style skin.";
        return parseWidgetGroupElement(root);
    }
    kLogger.debug() << "Skin is a" << "<1.12.0" << "style skin.";

    QWidget* pOuter = new QWidget(m_pParent);
    QWidget* pInner = new QWidget(pOuter);
    const QDomNode background = m_pContext->selectNode(root, QStringLiteral("Background"));
    if (!background.isNull()) {
        setupBackground(background, pOuter, pInner);
    }
    // The position is left out because the layout below places pInner and would override a move.
    // If this is the first setupWidget call of the parse, pInner also takes the scheme's style
    // sheet.
    setupWidget(root, pInner, false);

    // Set before the children are parsed, so that what takes m_pParent as its parent lands inside
    // pInner. The lists that parseNode returns are not used here.
    m_pParent = pInner;
    for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) {
            parseNode(child.toElement());
        }
    }

    auto* pLayout = new QHBoxLayout(pOuter);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(pInner);
    return pOuter;
}

// Puts the background picture into pInner, behind its other children, and gives pOuter the colour
// that shows where the picture does not reach. Without a usable picture the sizes are left alone
// and the colour is still applied.
void LegacySkinParser::setupBackground(
        const QDomNode& background, QWidget* pOuter, QWidget* pInner) {
    auto* pLabel = new QLabel(pInner);
    const QString path = SkinContext::makeSkinPath(
            m_pContext->selectString(background, QStringLiteral("Path")));
    const std::unique_ptr<QPixmap> pPixmap(
            WPixmapStore::getPixmapNoCache(path, m_pContext->getScaleFactor()));
    const bool usable = pPixmap && !pPixmap->isNull();
    pLabel->move(0, 0);
    if (usable) {
        pLabel->setPixmap(*pPixmap);
    }
    pLabel->lower();

    pInner->move(0, 0);
    if (usable) {
        // The picture fixes the size of pInner; pOuter may grow beyond it but not shrink below.
        pInner->setFixedSize(pPixmap->size());
        pOuter->setMinimumSize(pPixmap->size());
    }

    // Black unless BgColor is given; either goes through the scheme's colour filters, so an
    // inverting scheme turns the default into white.
    QColor color(Qt::black);
    if (!m_pContext->selectNode(background, QStringLiteral("BgColor")).isNull()) {
        color.setNamedColor(m_pContext->selectString(background, QStringLiteral("BgColor")));
    }
    QPalette palette;
    palette.setBrush(QPalette::Window, WSkinColor::getCorrectColor(color));
    pOuter->setBackgroundRole(QPalette::Window);
    pOuter->setPalette(palette);
    // A child widget does not paint its palette's window brush unless this is set.
    pOuter->setAutoFillBackground(true);
}

// Parses the children of another file's root element in place of the Template element and returns
// their widgets in document order. A template that is missing, unreadable, cyclic or nested too
// deep yields an empty list and the rest of the skin goes on; of the checks made here only the
// instance limit refuses the whole skin.
QList<QWidget*> LegacySkinParser::parseTemplate(const QDomElement& node) {
    if (!node.hasAttribute(QStringLiteral("src"))) {
        SKIN_WARNING(node) << "Template instantiation without src attribute:"
                           << tarvo::cutText(node.text());
        return QList<QWidget*>();
    }
    const QString path = node.attribute(QStringLiteral("src"));
    if (!withinLimit(node, &m_templateCount, kMaxTemplateInstances, "template instances")) {
        return QList<QWidget*>();
    }

    // The template runs in its own context, constructed from the caller's, so updateVariables and
    // setXmlPath below are called on that object. The caller's is parked in pOldContext, and every
    // return from here on has to call restoreContext first; otherwise it would be destroyed with
    // this frame and the caller would go on with the template's context.
    std::unique_ptr<SkinContext> pOldContext = std::move(m_pContext);
    m_pContext = std::make_unique<SkinContext>(*pOldContext);
    const auto restoreContext = [this, &pOldContext] {
        m_pContext = std::move(pOldContext);
    };

    const TemplateFile templateFile = resolveTemplateFile(path);
    // Qt gives an empty canonical path for a file that does not exist, so the absolute path stands
    // in. For existing files symbolic links are resolved, and a cycle is noticed even when it
    // passes through a second name of the same file.
    const QString canonicalPath = templateFile.canonicalPath.isEmpty()
            ? templateFile.absolutePath
            : templateFile.canonicalPath;
    // The stack holds only the templates open at this moment: a file may be instantiated
    // repeatedly side by side, but not inside itself.
    if (m_templateStack.contains(canonicalPath)) {
        SKIN_WARNING(node) << "Template instantiates itself:" << tarvo::cutText(path);
        restoreContext();
        return QList<QWidget*>();
    }
    if (m_templateStack.size() >= kMaxTemplateDepth) {
        SKIN_WARNING(node) << "Templates nested deeper than" << kMaxTemplateDepth << ":"
                           << tarvo::cutText(path);
        restoreContext();
        return QList<QWidget*>();
    }

    const QDomElement templateNode = loadTemplate(path);
    if (templateNode.isNull()) {
        SKIN_WARNING(node) << "Template instantiation for template failed:"
                           << tarvo::cutText(path);
        restoreContext();
        return QList<QWidget*>();
    }

    // Up to here the context still has the path of the instantiating file, to which the node in
    // the warnings above belongs. From here on it holds the variables given in the Template
    // element and the template's own path.
    m_pContext->updateVariables(node);
    m_pContext->setXmlPath(path);

    m_templateStack.append(canonicalPath);
    QList<QWidget*> widgets;
    for (QDomNode child = templateNode.firstChild(); !child.isNull();
            child = child.nextSibling()) {
        if (child.isElement()) {
            widgets.append(parseNode(child.toElement()));
        }
    }
    // The entry must go before the return, or the next use of this file would look like a cycle.
    m_templateStack.removeLast();
    restoreContext();
    return widgets;
}

// Both forms of a template's path, asked from the file system once and then kept in
// m_templateFiles, so that a template with many instances costs one lookup. Files that were not
// found are remembered too, with an empty canonical path.
LegacySkinParser::TemplateFile LegacySkinParser::resolveTemplateFile(
        const QString& path) {
    // A "skin:" path resolves through the search path of the moment, which
    // reading a template changes.
    const QString key = QDir::searchPaths(QStringLiteral("skin")).join(QLatin1Char('\n')) +
            QLatin1Char('\n') + path;
    auto it = m_templateFiles.find(key);
    if (it == m_templateFiles.end()) {
        const QFileInfo info(path);
        it = m_templateFiles.insert(
                key, TemplateFile{info.absoluteFilePath(), info.canonicalFilePath()});
    }
    return it.value();
}

// Gives the root element of a template file, parsed once and then taken from m_templateCache. QDom
// elements are handles to shared nodes, so the instances of a template see the same tree and must
// not modify it. Failures are not cached: each instance of a broken template tries the file again.
QDomElement LegacySkinParser::loadTemplate(const QString& path) {
    const QString absolutePath = resolveTemplateFile(path).absolutePath;
    const auto cached = m_templateCache.constFind(absolutePath);
    if (cached != m_templateCache.constEnd()) {
        return cached.value();
    }

    kLogger.debug() << "Reading template file:" << absolutePath;
    QByteArray bytes;
    if (!SkinFiles::read(path, OutsideFile::Kind::Xml, &bytes)) {
        return QDomElement();
    }
    QDomDocument templateDocument(QStringLiteral("template"));
    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    if (!XmlParse::setContent(
                &templateDocument, bytes, &errorMessage, &errorLine, &errorColumn)) {
        kLogger.warning().noquote()
                << "LegacySkinParser::loadTemplate - setContent failed see" << absolutePath
                << "line:" << errorLine << "column:" << errorColumn << "message:" << errorMessage;
        return QDomElement();
    }

    const QDomElement templateNode = templateDocument.documentElement();
    m_templateCache.insert(absolutePath, templateNode);
    m_pContext->setSkinTemplatePath(QFileInfo(absolutePath).absoluteDir().absolutePath());
    return templateNode;
}

// Builds a widget and registers it in the context under its ObjectName. It yields nothing at the
// place of the definition, since parseNodeWithin returns an empty list for this element.
void LegacySkinParser::parseSingletonDefinition(const QDomElement& node) {
    const QString name = m_pContext->selectString(node, QStringLiteral("ObjectName"));
    if (name.isEmpty()) {
        SKIN_WARNING(node) << "SingletonDefinition requires an ObjectName";
    }
    const QDomNode children = SkinContext::selectNode(node, QStringLiteral("Children"));
    if (children.isNull()) {
        SKIN_WARNING(node) << "SingletonDefinition requires a Children tag with one child";
    }
    if (children.isNull() || !children.hasChildNodes()) {
        SKIN_WARNING(node) << "SingletonDefinition Children node is empty";
        return;
    }
    // The first element; without one the last node, which is no element.
    QDomNode child = children.firstChild();
    while (!child.isElement() && !child.nextSibling().isNull()) {
        child = child.nextSibling();
    }
    // For a node that is no element, toElement gives a null element; parseNode then reports an
    // invalid name and returns an empty list, which ends in the warning below.
    const QList<QWidget*> widgets = parseNode(child.toElement());
    if (widgets.isEmpty()) {
        SKIN_WARNING(node) << "SingletonDefinition child produced no widget.";
        return;
    }
    if (widgets.size() > 1) {
        SKIN_WARNING(node) << "SingletonDefinition child produced multiple widgets."
                           << "All but the first are ignored.";
    }
    QWidget* pWidget = widgets.first();
    pWidget->setObjectName(name);
    m_pContext->defineSingleton(name, pWidget);
    // A child widget would otherwise appear together with its parent, although the definition
    // gives it no place.
    pWidget->hide();
}

// Tooltip holds the text itself and takes precedence over TooltipId, which is looked up in
// m_pTooltips. Either is put in front of the base tooltip the widget already has. An unknown id is
// reported, an empty one is passed over silently.
void LegacySkinParser::setupTooltip(const QDomNode& node, WBaseWidget* pWidget) {
    QString tooltip;
    if (m_pContext->hasNodeSelectString(node, QStringLiteral("Tooltip"), &tooltip)) {
        // Also the widget's tooltip.
        pWidget->setBaseTooltip(tooltip + pWidget->baseTooltip());
        return;
    }
    QString tooltipId;
    if (m_pContext->hasNodeSelectString(node, QStringLiteral("TooltipId"), &tooltipId)) {
        const QString text = m_pTooltips->tooltipForId(tooltipId);
        if (!text.isEmpty()) {
            pWidget->setBaseTooltip(text + pWidget->baseTooltip());
        } else if (!tooltipId.isEmpty()) {
            SKIN_WARNING(node) << "Invalid <TooltipId> in skin.xml:" << tarvo::cutText(tooltipId);
        }
    }
}

// Applies what any QWidget can take from its node. The object name is set before the style sheet,
// so that rules with a #name selector match when the sheet is applied.
void LegacySkinParser::setupWidget(const QDomNode& node, QWidget* pWidget, bool withPosition) {
    const QString name = m_pContext->selectString(node, QStringLiteral("ObjectName"));
    if (!name.isEmpty()) {
        pWidget->setObjectName(name);
    }
    if (withPosition) {
        setupPosition(node, pWidget);
    }
    setupSize(node, pWidget);

    QString style = getStyleFromNode(node);
    if (m_pContext->selectBool(node, QStringLiteral("LegacyTableViewStyle"), false)) {
        // getLibraryStyle already contains the node's own style, so it replaces the sheet instead
        // of being added to it.
        style = getLibraryStyle(node);
    }
    if (!m_schemeStyle.isEmpty()) {
        // The scheme's style goes to the first widget set up after the scheme was chosen and is
        // then cleared, so it is applied once and reaches the descendants through Qt's cascade.
        // Standing after the widget's own rules, it wins over those of equal specificity.
        style.append(m_schemeStyle);
        m_schemeStyle.clear();
    }
    if (!style.isEmpty()) {
        pWidget->setStyleSheet(style);
    }
}

void LegacySkinParser::setupPosition(const QDomNode& node, QWidget* pWidget) {
    QString pos;
    if (!m_pContext->hasNodeSelectString(node, QStringLiteral("Pos"), &pos)) {
        return;
    }
    QString x;
    QString y;
    // Without a comma one value serves both coordinates: "10" means 10,10 before scaling.
    splitAtComma(pos, &x, &y);
    pWidget->move(m_pContext->scaleToWidgetSize(x), m_pContext->scaleToWidgetSize(y));
}

// Reads MinimumSize, MaximumSize, SizePolicy and Size, and the order matters: Size comes last, so
// a minimum or fixed size that it sets on an axis replaces the one from the elements before it.
// Elements that are absent change nothing.
void LegacySkinParser::setupSize(const QDomNode& node, QWidget* pWidget) {
    QString text;
    QString xText;
    QString yText;
    if (m_pContext->hasNodeSelectString(node, QStringLiteral("MinimumSize"), &text)) {
        splitAtComma(text, &xText, &yText);
        const int x = m_pContext->scaleToWidgetSize(xText);
        const int y = m_pContext->scaleToWidgetSize(yText);
        // A negative result leaves its axis alone, so width or height can be constrained without
        // the other; only when both are negative is the text reported. MaximumSize below follows
        // the same rule.
        if (x >= 0 && y >= 0) {
            pWidget->setMinimumSize(x, y);
        } else if (x >= 0) {
            pWidget->setMinimumWidth(x);
        } else if (y >= 0) {
            pWidget->setMinimumHeight(y);
        } else {
            SKIN_WARNING(node) << "Could not parse widget MinimumSize:" << tarvo::cutText(text);
        }
    }

    if (m_pContext->hasNodeSelectString(node, QStringLiteral("MaximumSize"), &text)) {
        splitAtComma(text, &xText, &yText);
        const int x = m_pContext->scaleToWidgetSize(xText);
        const int y = m_pContext->scaleToWidgetSize(yText);
        if (x >= 0 && y >= 0) {
            pWidget->setMaximumSize(x, y);
        } else if (x >= 0) {
            pWidget->setMaximumWidth(x);
        } else if (y >= 0) {
            pWidget->setMaximumHeight(y);
        } else {
            SKIN_WARNING(node) << "Could not parse widget MaximumSize:" << tarvo::cutText(text);
        }
    }

    bool hasSizePolicyNode = false;
    if (m_pContext->hasNodeSelectString(node, QStringLiteral("SizePolicy"), &text)) {
        splitAtComma(text, &xText, &yText);
        QSizePolicy sizePolicy = pWidget->sizePolicy();
        QSizePolicy::Policy policy;
        // A text that is not recognised keeps the widget's policy for that axis and is reported
        // unless it is empty, so ",e" changes the vertical policy alone.
        if (parseSizePolicy(&xText, &policy)) {
            sizePolicy.setHorizontalPolicy(policy);
        } else if (!xText.isEmpty()) {
            SKIN_WARNING(node) << "Could not parse horizontal size policy:"
                               << tarvo::cutText(xText);
        }
        if (parseSizePolicy(&yText, &policy)) {
            sizePolicy.setVerticalPolicy(policy);
        } else if (!yText.isEmpty()) {
            SKIN_WARNING(node) << "Could not parse vertical size policy:"
                               << tarvo::cutText(yText);
        }
        // Set even if neither part was understood: the presence of the element is enough to keep
        // the policies in Size from being applied below.
        hasSizePolicyNode = true;
        pWidget->setSizePolicy(sizePolicy);
    }

    if (m_pContext->hasNodeSelectString(node, QStringLiteral("Size"), &text)) {
        splitAtComma(text, &xText, &yText);
        QSizePolicy sizePolicy = pWidget->sizePolicy();
        QSizePolicy::Policy horizontalPolicy;
        // The policy suffix has to come off before the rest is scaled as a number. "100f,20me"
        // leaves 100 with Fixed and 20 with MinimumExpanding, so the width is fixed and the height
        // only gets a minimum.
        const bool hasHorizontalPolicy = parseSizePolicy(&xText, &horizontalPolicy);
        if (hasHorizontalPolicy) {
            sizePolicy.setHorizontalPolicy(horizontalPolicy);
        }
        QSizePolicy::Policy verticalPolicy;
        const bool hasVerticalPolicy = parseSizePolicy(&yText, &verticalPolicy);
        if (hasVerticalPolicy) {
            sizePolicy.setVerticalPolicy(verticalPolicy);
        }

        const int x = m_pContext->scaleToWidgetSize(xText);
        if (x >= 0) {
            if (hasHorizontalPolicy && horizontalPolicy == QSizePolicy::Fixed) {
                pWidget->setFixedWidth(x);
            } else {
                pWidget->setMinimumWidth(x);
            }
        }
        const int y = m_pContext->scaleToWidgetSize(yText);
        if (y >= 0) {
            if (hasVerticalPolicy && verticalPolicy == QSizePolicy::Fixed) {
                pWidget->setFixedHeight(y);
            } else {
                pWidget->setMinimumHeight(y);
            }
        }
        // An explicit SizePolicy wins over the suffixes in Size; these have then only decided
        // between a fixed and a minimum size.
        if (!hasSizePolicyNode) {
            pWidget->setSizePolicy(sizePolicy);
        }
    }
}

// static
bool LegacySkinParser::parseSizePolicy(QString* pText, QSizePolicy::Policy* pPolicy) {
    struct Suffix {
        const char* text;
        QSizePolicy::Policy policy;
    };
    // The first matching suffix wins, so "me" has to stand before "e"; otherwise "20me" would be
    // read as Expanding with "20m" left over. The match is case sensitive.
    static const Suffix kSuffixes[] = {
            {"me", QSizePolicy::MinimumExpanding},
            {"e", QSizePolicy::Expanding},
            {"i", QSizePolicy::Ignored},
            {"min", QSizePolicy::Minimum},
            {"max", QSizePolicy::Maximum},
            {"p", QSizePolicy::Preferred},
            {"f", QSizePolicy::Fixed},
    };
    for (const Suffix& suffix : kSuffixes) {
        const QLatin1String text(suffix.text);
        if (pText->endsWith(text)) {
            *pPolicy = suffix.policy;
            // Leaves the number for the caller; without a match neither argument is changed.
            pText->chop(text.size());
            return true;
        }
    }
    return false;
}

// static
QString LegacySkinParser::getStyleFromNode(const QDomNode& node) {
    // Only a direct Style child counts. With a src attribute the text comes from files and the
    // element's own text is ignored; src-windows is looked at only beside src, and its rules
    // follow, so they win over equal ones before them.
    const QDomElement styleElement = node.firstChildElement(QStringLiteral("Style"));
    if (styleElement.isNull()) {
        return QString();
    }
    QString style(QLatin1String(""));
    if (styleElement.hasAttribute(QStringLiteral("src"))) {
        style += readStyleFile(styleElement.attribute(QStringLiteral("src")));
        if (styleElement.hasAttribute(QStringLiteral("src-windows"))) {
            style += readStyleFile(styleElement.attribute(QStringLiteral("src-windows")));
        }
    } else {
        style += styleElement.text();
    }
    // A plain text replacement, so that rules written for QGroupBox select WWidgetGroup instead:
    // "QGroupBox#Deck" becomes "WWidgetGroup#Deck".
    style.replace(QStringLiteral("QGroupBox"), QStringLiteral("WWidgetGroup"));
    return SkinFiles::checkStyleUrls(style);
}

// Joins fixed rules for the preview and BPM buttons, colour rules for the elements present in the
// node, and the node's own style, in this order. Of rules with equal specificity the last wins, so
// the skin's own style can override those before it.
QString LegacySkinParser::getLibraryStyle(const QDomNode& node) {
    const QString style = getStyleFromNode(node);
    QString extra = QStringLiteral(
            "#LibraryPreviewButton { background: transparent; border: 0; }"
            "#LibraryPreviewButton:checked {  image: "
            "url(:/images/library/ic_library_preview_pause.svg);}"
            "#LibraryPreviewButton:!checked {  image: "
            "url(:/images/library/ic_library_preview_play.svg);}"
            "QPushButton#LibraryBPMButton { background: transparent; border: 0; }"
            "QPushButton#LibraryBPMButton:checked {image: "
            "url(:/images/library/ic_library_locked.svg);}"
            "QPushButton#LibraryBPMButton:!checked {image: "
            "url(:/images/library/ic_library_unlocked.svg);}");

    struct ColorRow {
        const char* child;
        QStringList formats;
    };
    // The rows are written out in this order: for WLibraryTableView the background from
    // BgColorRowEven comes after the background-color from BgColor and therefore replaces it.
    const ColorRow rows[] = {
            {"FgColor",
                    {QStringLiteral("WLibraryTableView { color: %1; }\n "),
                            QStringLiteral("WLibrarySidebar { color: %1; }\n "),
                            QStringLiteral("WSearchLineEdit { color: %1; }\n "),
                            QStringLiteral("QTextBrowser { color: %1; }\n "),
                            QStringLiteral("QLabel { color: %1; }\n "),
                            QStringLiteral("QRadioButton { color: %1; }\n "),
                            QStringLiteral("QSpinBox { color: %1; }\n ")}},
            {"BgColor",
                    {QStringLiteral("WLibraryTableView {  background-color: %1; }\n "),
                            QStringLiteral("WLibrarySidebar {  background-color: %1; }\n "),
                            QStringLiteral("WSearchLineEdit {  background-color: %1; }\n "),
                            QStringLiteral("QTextBrowser {  background-color: %1; }\n "),
                            QStringLiteral("QSpinBox {  background-color: %1; }\n ")}},
            {"BgColorRowEven", {QStringLiteral("WLibraryTableView { background: %1; }\n ")}},
            {"BgColorRowUneven",
                    {QStringLiteral(
                            "WLibraryTableView { alternate-background-color: %1; }\n ")}},
    };
    for (const ColorRow& row : rows) {
        QString colorName;
        if (!m_pContext->hasNodeSelectString(node, QLatin1String(row.child), &colorName)) {
            continue;
        }
        QColor color;
        color.setNamedColor(colorName);
        // The filtered colour is written as #rrggbb, without alpha. With an inverting scheme
        // FgColor #ff0000 gives "color: #00ffff".
        const QString name = WSkinColor::getCorrectColor(color).name();
        for (const QString& format : row.formats) {
            extra.append(format.arg(name));
        }
    }
    return extra + style;
}

// Finds the control for a key or creates a toggle button in its place. When *pCreated is set to
// true the caller has to take ownership, by giving the control a parent or deleting it. For an
// empty key the result is null and *pCreated is not written, so callers initialise it to false.
ControlObject* LegacySkinParser::controlFromConfigKey(
        const ConfigKey& key, bool persist, bool* pCreated) {
    if (key.isEmpty()) {
        return nullptr;
    }
    ControlObject* pControl = ControlObject::getControl(key, false);
    if (pControl) {
        if (pCreated) {
            *pCreated = false;
        }
        return pControl;
    }
    if (CommandLineArgs::instance().getDeveloper()) {
        kLogger.warning() << "Requested control does not exist:"
                          << QStringLiteral("%1,%2").arg(key.group, key.item) << "Creating it.";
    }
    auto* pButton = new ControlPushButton(key, persist, 0.0);
    pButton->setButtonMode(ControlPushButton::TOGGLE);
    if (pCreated) {
        *pCreated = true;
    }
    return pButton;
}

// Reads the key from the child element nodeName and also passes it out through pKey, so that
// callers need not evaluate its text a second time. The result is null without such a child or
// with an empty key. A control created here is persistent only if the child's persist attribute
// says so.
ControlObject* LegacySkinParser::controlFromConfigNode(const QDomElement& element,
        const QString& nodeName,
        bool* pCreated,
        ConfigKey* pKey) {
    const QDomElement keyElement = SkinContext::selectElement(element, nodeName);
    if (keyElement.isNull()) {
        return nullptr;
    }
    const ConfigKey key = ConfigKey::parseCommaSeparated(m_pContext->nodeToString(keyElement));
    if (pKey) {
        *pKey = key;
    }
    const bool persist =
            m_pContext->selectAttributeBool(keyElement, QStringLiteral("persist"), false);
    return controlFromConfigKey(key, persist, pCreated);
}

// The text is searched for the button names regardless of case. Left is tested first and wins if
// both occur; a missing element or other text gives NoButton, and setupConnections then adds the
// connection for no particular button.
Qt::MouseButton LegacySkinParser::parseButtonState(const QDomNode& node) {
    QString buttonState;
    if (m_pContext->hasNodeSelectString(node, QStringLiteral("ButtonState"), &buttonState)) {
        if (buttonState.contains(QStringLiteral("LeftButton"), Qt::CaseInsensitive)) {
            return Qt::LeftButton;
        }
        if (buttonState.contains(QStringLiteral("RightButton"), Qt::CaseInsensitive)) {
            return Qt::RightButton;
        }
    }
    return Qt::NoButton;
}

// Empty when there is no keyboard filter, in which case appendShortcutTooltip adds nothing.
QString LegacySkinParser::shortcutForKey(const ConfigKey& key) const {
    if (!m_pKeyboard) {
        return QString();
    }
    return m_pKeyboard->getKeyboardConfig()->getValueString(key);
}

ControllerLearningEventFilter* LegacySkinParser::learningEventFilter() const {
    return m_pControllerManager ? m_pControllerManager->learningEventFilter() : nullptr;
}

// Makes one connection for each usable Connection element and hands it to the widget. An element
// with BindProperty binds a widget property and is done; the others carry a button, a direction
// and an emit option, and where the widget can write to the control they are also registered for
// controller learning and get their shortcuts listed in the tooltip.
void LegacySkinParser::setupConnections(const QDomNode& node, WBaseWidget* pWidget) {
    ControlParameterWidgetConnection* pDisplayCandidate = nullptr;
    // The walk goes over all siblings from the first Connection on; those without a ConfigKey,
    // such as text or comment nodes, give no control and are skipped.
    for (QDomNode connection = SkinContext::selectNode(node, QStringLiteral("Connection"));
            !connection.isNull();
            connection = connection.nextSibling()) {
        const QDomElement element = connection.toElement();
        bool created = false;
        // Read once: the text may hold expressions.
        ConfigKey key;
        ControlObject* pControl =
                controlFromConfigNode(element, QStringLiteral("ConfigKey"), &created, &key);
        if (!pControl) {
            continue;
        }

        ValueTransformer* pTransformer = nullptr;
        const QDomElement transform = SkinContext::selectElement(element, QStringLiteral("Transform"));
        if (!transform.isNull()) {
            pTransformer = ValueTransformer::parseFromXml(transform, *m_pContext);
        }

        QString property;
        if (m_pContext->hasNodeSelectString(element, QStringLiteral("BindProperty"), &property)) {
            auto* pConnection = new ControlWidgetPropertyConnection(
                    pWidget, pControl->getKey(), pTransformer, property);
            pWidget->addPropertyConnection(pConnection);
            if (created) {
                // A control created for this element belongs to its connection and is deleted with
                // it; an existing one keeps its owner. The same holds for the parameter
                // connections below.
                pControl->setParent(pConnection);
            }
            continue;
        }

        const Qt::MouseButton button = parseButtonState(element);

        // Starts with both directions, and each element that is present sets or clears its own.
        // With ConnectValueFromWidget false only TO_WIDGET remains: the connection can still serve
        // for display, but gets no learning entry and no shortcut lines.
        int direction = ControlParameterWidgetConnection::FROM_AND_TO_WIDGET;
        bool explicitDirection = false;
        bool flag = false;
        if (m_pContext->hasNodeSelectBool(element, QStringLiteral("ConnectValueFromWidget"), &flag)) {
            if (flag) {
                direction |= ControlParameterWidgetConnection::FROM_WIDGET;
            } else {
                direction &= ~ControlParameterWidgetConnection::FROM_WIDGET;
            }
            explicitDirection = true;
        }
        if (m_pContext->hasNodeSelectBool(element, QStringLiteral("ConnectValueToWidget"), &flag)) {
            if (flag) {
                direction |= ControlParameterWidgetConnection::TO_WIDGET;
            } else {
                direction &= ~ControlParameterWidgetConnection::TO_WIDGET;
            }
            explicitDirection = true;
        }
        if (!explicitDirection) {
            direction |= ControlParameterWidgetConnection::DIRECTION_IS_DEFAULT;
        }

        int emitOption = ControlParameterWidgetConnection::PRESS;
        // EmitOnDownPress is looked at first, and EmitOnPressAndRelease only without it. False for
        // the former means emitting on release; false for the latter is reported and leaves PRESS,
        // without the default mark.
        if (m_pContext->hasNodeSelectBool(element, QStringLiteral("EmitOnDownPress"), &flag)) {
            emitOption = flag ? ControlParameterWidgetConnection::PRESS
                              : ControlParameterWidgetConnection::RELEASE;
        } else if (m_pContext->hasNodeSelectBool(
                           element, QStringLiteral("EmitOnPressAndRelease"), &flag)) {
            if (flag) {
                emitOption = ControlParameterWidgetConnection::PRESS_AND_RELEASE;
            } else {
                SKIN_WARNING(element) << "LegacySkinParser::setupConnections(): "
                                         "EmitOnPressAndRelease must not set false";
            }
        } else {
            emitOption |= ControlParameterWidgetConnection::EMIT_IS_DEFAULT;
        }

        auto* pConnection = new ControlParameterWidgetConnection(
                pWidget, pControl->getKey(), pTransformer, direction, emitOption);
        if (created) {
            pControl->setParent(pConnection);
        }
        switch (button) {
        case Qt::LeftButton:
            pWidget->addLeftConnection(pConnection);
            break;
        case Qt::RightButton:
            pWidget->addRightConnection(pConnection);
            break;
        default:
            pWidget->addConnection(pConnection);
            break;
        }
        // The last connection that sends values to the widget and is not for the right button is
        // used for display: if a left, an unbound and a right connection follow each other and all
        // send values, it is the unbound one.
        if (button != Qt::RightButton &&
                (direction & ControlParameterWidgetConnection::TO_WIDGET)) {
            pDisplayCandidate = pConnection;
        }

        if (!(direction & ControlParameterWidgetConnection::FROM_WIDGET)) {
            continue;
        }
        if (ControllerLearningEventFilter* pLearning = learningEventFilter()) {
            pLearning->registerWidgetClick(
                    pWidget->toQWidget(), static_cast<int>(button), pControl, emitOption);
        }
        appendShortcutTooltip(pWidget, shortcutForKey(key), QString());
        // Adds the shortcut of a key derived from this one, if it has one: for the item "play" the
        // suffix "_activate" asks for "play_activate". Only the keyboard configuration is
        // consulted, so no control is looked up or created.
        const auto appendSuffixShortcut = [this, pWidget, &key](
                                                  const char* suffix, const QString& command) {
            const ConfigKey suffixed(key.group, key.item + QLatin1String(suffix));
            appendShortcutTooltip(pWidget, shortcutForKey(suffixed), command);
        };
        if (dynamic_cast<WPushButton*>(pWidget)) {
            appendSuffixShortcut("_activate", tr("activate"));
            appendSuffixShortcut("_toggle", tr("toggle"));
        } else if (dynamic_cast<WSliderComposed*>(pWidget)) {
            // The orientation as the slider's own set-up reads it.
            if (m_pContext->selectBool(node, QStringLiteral("Horizontal"), false)) {
                // The keys are the same as for a vertical slider; only the wording follows the
                // orientation.
                appendSuffixShortcut("_up", tr("right"));
                appendSuffixShortcut("_down", tr("left"));
                appendSuffixShortcut("_up_small", tr("right small"));
                appendSuffixShortcut("_down_small", tr("left small"));
            } else {
                appendSuffixShortcut("_up", tr("up"));
                appendSuffixShortcut("_down", tr("down"));
                appendSuffixShortcut("_up_small", tr("up small"));
                appendSuffixShortcut("_down_small", tr("down small"));
            }
        }
    }
    // Set after the loop, when the last candidate is known; with none, the widget's display
    // connection is left as it is.
    if (pDisplayCandidate) {
        pWidget->setDisplayConnection(pDisplayCandidate);
    }
}

// Adds one line to the base tooltip, or nothing for an empty shortcut. The portable form is shown
// in the platform's notation: "Ctrl+Up" with the command "up" gives "Shortcut up: Ctrl+Up" on
// Windows with untranslated texts.
void LegacySkinParser::appendShortcutTooltip(
        WBaseWidget* pWidget, const QString& shortcut, const QString& command) {
    if (shortcut.isEmpty()) {
        return;
    }
    QString line = QStringLiteral("\n") + tr("Shortcut");
    if (!command.isEmpty()) {
        line += QLatin1Char(' ') + command;
    }
    line += QStringLiteral(": ") +
            QKeySequence(shortcut, QKeySequence::PortableText).toString(QKeySequence::NativeText);
    pWidget->setBaseTooltip(pWidget->baseTooltip() + line);
}

void LegacySkinParser::setupBaseWidget(const QDomNode& node, WBaseWidget* pWidget) {
    // Before the widget's own set-up, which may size its font.
    if (auto* pPlain = qobject_cast<WWidget*>(pWidget->toQWidget())) {
        // The cast is null for widgets that do not derive from WWidget, and these get no scale
        // factor here.
        pPlain->setScaleFactor(m_pContext->getScaleFactor());
    }
    // setupTooltip puts its text in front of the base tooltip and setupConnections appends to it,
    // so the shortcut lines end up below the description.
    setupTooltip(node, pWidget);
    setupWidget(node, pWidget->toQWidget());
    setupConnections(node, pWidget);
}

// Qt calls the filter installed last first, so the learning filter sees an event before the
// keyboard filter does. Either is left out when it does not exist.
void LegacySkinParser::installEventFilters(QWidget* pWidget) {
    if (m_pKeyboard) {
        pWidget->installEventFilter(m_pKeyboard);
    }
    if (ControllerLearningEventFilter* pLearning = learningEventFilter()) {
        pWidget->installEventFilter(pLearning);
    }
}
