/*
 * Reads values out of skin XML, with the skin's variables and script expressions filled in, and
 * turns them into text, numbers, colours, sizes and image sources. A context made from the
 * settings owns the root scope; a copy is a nested scope with its own variables but the same
 * script engine, limits and singletons. Most reads go through nodeToString, which hands variable
 * elements to variableNodeToString and from there to evaluateScript. Script scopes are pushed on
 * the shared engine when first needed and popped by the destructor, so nested contexts have to end
 * in the reverse order of their pushes.
 */
#include "skin/skincontext.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptEngineDebugger>
#include <QScriptValueIterator>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "script/scriptbudget.h"
#include "script/scriptprint.h"
#include "script/scriptwatchdog.h"
#include "skin/skinfiles.h"
#include "skin/singletonmap.h"
#include "skin/svgparser.h"
#include "util/cmdlineargs.h"
#include "util/cuttext.h"
#include "util/logger.h"
#include "util/stallguard.h"

namespace {

const tarvo::Logger kLogger("SkinContext");

const QString kVariableTag = QStringLiteral("Variable");
const QString kSetVariableTag = QStringLiteral("SetVariable");
const QString kNameAttribute = QStringLiteral("name");
const QString kFormatAttribute = QStringLiteral("format");
const QString kExpressionAttribute = QStringLiteral("expression");
const QString kSkinSearchPath = QStringLiteral("skin");

// Looks for the word anywhere in the text: " True " counts as true, and so does "untrue", while
// "1" and "yes" are false.
bool containsTrue(const QString& text) {
    return text.contains(QStringLiteral("true"), Qt::CaseInsensitive);
}

// For the program's tests of a start that hangs, which no script of a skin
// can do within the limits: with the variable set, the script of exactly
// its text never returns.
void hangWhenTestsAsk(const QString& expression, const QString& what) {
    // Static, so the environment is read once, at the first script.
    static const QString hanging = qEnvironmentVariable("TARVO_TEST_HANGING_SKIN_SCRIPT");
    if (hanging.isEmpty() || expression != hanging) {
        return;
    }
    kLogger.warning().noquote() << "The script of" << what
                                << "hangs, as TARVO_TEST_HANGING_SKIN_SCRIPT asks";
    while (true) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

} // anonymous namespace

// The watchdog works on the engine and the budget on both, so they are built in that order. The
// root counts as having its script scope from the start: it uses the engine's first global object,
// pushes nothing and so has nothing to pop.
SkinContext::SkinContext(
        UserSettingsPointer pConfig, const QString& xmlPath, const SkinScriptLimits& limits)
        : m_xmlPath(xmlPath),
          m_pConfig(std::move(pConfig)),
          m_pScriptEngine(std::make_shared<QScriptEngine>()),
          m_pWatchdog(std::make_shared<ScriptWatchdog>(m_pScriptEngine.get(),
                  ScriptWatchdog::Limits{limits.runMillis, limits.memoryBytes})),
          m_pBudget(std::make_shared<ScriptBudget>(m_pWatchdog.get(),
                  m_pScriptEngine.get(),
                  ScriptBudget::Limits{limits.totalMillis, 0, limits.runMillis, 0, 0},
                  QCoreApplication::translate("SkinContext", "the skin %1").arg(xmlPath))),
          m_pScriptDebugger(std::make_shared<QScriptEngineDebugger>()),
          m_pScopes(std::make_shared<ScriptScopes>()),
          m_hasScriptScope(true),
          m_pSingletons(std::make_shared<SingletonMap>()) {
    enableDebugger(true);
    // Both imports come before the lookup of "svg" below, which reads the property that the second
    // one sets.
    importScriptExtension(QStringLiteral("console"));
    importScriptExtension(QStringLiteral("svg"));
    m_pScriptEngine->installTranslatorFunctions();
    installCutPrint(m_pScriptEngine.get());

    // Without the "svg" extension the call yields no value: no hooks.
    QScriptValue svg = m_pScriptEngine->globalObject().property(QStringLiteral("svg"));
    const QScriptValue hooksPattern = m_pWatchdog->call(
            svg.property(QStringLiteral("getHooksPattern")), svg, {}, QStringLiteral("svg"));
    if (!hooksPattern.isNull()) {
        m_hookRx.setPattern(hooksPattern.toString());
    }
}

// Makes a nested scope. The variables are copied, so changes here don't reach the parent, while
// the engine and the other pointers are shared. The serial comes from a shared rising counter, so
// a context made later has the higher number. No script scope is pushed yet, which keeps copies
// that run no script cheap.
SkinContext::SkinContext(const SkinContext& parent)
        : m_xmlPath(parent.m_xmlPath),
          m_skinBasePath(parent.m_skinBasePath),
          m_pConfig(parent.m_pConfig),
          m_variables(parent.m_variables),
          m_pScriptEngine(parent.m_pScriptEngine),
          m_pWatchdog(parent.m_pWatchdog),
          m_pBudget(parent.m_pBudget),
          m_pScriptDebugger(parent.m_pScriptDebugger),
          m_pScopes(parent.m_pScopes),
          m_serial(m_pScopes->nextSerial++),
          m_hasScriptScope(false),
          m_hookRx(parent.m_hookRx),
          m_pSingletons(parent.m_pSingletons),
          m_scaleFactor(parent.m_scaleFactor) {
}

SkinContext::~SkinContext() {
    // Valid only in a context whose ensureScriptScope pushed a scope; for the root and for copies
    // that ran no script there is nothing to undo.
    if (m_parentGlobalObject.isValid()) {
        m_pScriptEngine->popContext();
        m_pScriptEngine->setGlobalObject(m_parentGlobalObject);
        std::vector<quint64>& pushed = m_pScopes->pushed;
        // Searched by serial rather than taken from the end, so the entry removed is this
        // context's own.
        const auto it = std::find(pushed.begin(), pushed.end(), m_serial);
        if (it != pushed.end()) {
            pushed.erase(it);
        }
    }
}

void SkinContext::ensureScriptScope() const {
    if (m_hasScriptScope) {
        return;
    }
    const std::vector<quint64>& pushed = m_pScopes->pushed;
    // A scope of a context made later is on top, and pushing now would put this one above it.
    // Example: serial 5 is pushed and serial 3 asks for its first script; 5 > 3, so the script
    // runs in the scope on top. The flag stays false, so a later call tries again once 5 is gone.
    if (!pushed.empty() && pushed.back() > m_serial) {
        return;
    }
    m_hasScriptScope = true;
    // Kept before the engine gets its new global object: it is the source of the copy below and
    // what the destructor puts back.
    m_parentGlobalObject = m_pScriptEngine->globalObject();
    m_pScriptEngine->pushContext();
    // A new global object: the properties of the scope below, then the
    // variables of this scope, which win over same-named properties.
    QScriptValue globalObject = m_pScriptEngine->newObject();
    // Copying the properties lets a script here read what the outer scope defined, while assigning
    // a global here leaves the outer one's property as it was.
    QScriptValueIterator it(m_parentGlobalObject);
    while (it.hasNext()) {
        it.next();
        // By the engine's own name of the property: no string to convert.
        globalObject.setProperty(it.scriptName(), it.value(), QScriptValue::KeepExistingFlags);
    }
    for (auto variable = m_variables.constBegin(); variable != m_variables.constEnd(); ++variable) {
        globalObject.setProperty(variable.key(), variable.value(), QScriptValue::KeepExistingFlags);
    }
    m_pScriptEngine->setGlobalObject(globalObject);
    m_pScopes->pushed.push_back(m_serial);
}

std::shared_ptr<QScriptEngine> SkinContext::getScriptEngine() const {
    // The caller may evaluate on the engine directly, so the scope with this context's variables
    // has to be in place first.
    ensureScriptScope();
    return m_pScriptEngine;
}

void SkinContext::defineSingleton(const QString& name, QWidget* pWidget) {
    m_pSingletons->insertSingleton(name, pWidget);
}

QWidget* SkinContext::getSingletonWidget(const QString& name) const {
    return m_pSingletons->getSingletonWidget(name);
}

QString SkinContext::variable(const QString& name) const {
    return m_variables.value(name);
}

void SkinContext::setVariable(const QString& name, const QString& value) {
    // Kept twice: this map serves variable() and the copies of this context, the engine's property
    // serves the scripts.
    m_variables.insert(name, value);
    // A scope pushed later takes the variables with it.
    if (!m_hasScriptScope) {
        return;
    }
    // The scope has already taken its copy of the variables, so a change has to be passed on to
    // the engine as well.
    QScriptValue activationObject = m_pScriptEngine->currentContext()->activationObject();
    activationObject.setProperty(name, value, QScriptValue::KeepExistingFlags);
}

void SkinContext::updateVariable(const QDomElement& element) {
    if (!element.hasAttribute(kNameAttribute)) {
        kLogger.debug() << "Can't update variable without name:" << tarvo::cutText(element.text());
        return;
    }
    // The value is worked out before it is stored, so an expression can use the old value of the
    // same name. Variables reach scripts as strings: with i at "1", the expression i + 1 gives
    // "11" and Number(i) + 1 gives "2".
    setVariable(element.attribute(kNameAttribute), variableNodeToString(element));
}

void SkinContext::updateVariables(const QDomNode& node) {
    // Direct children in document order, so a later SetVariable can use what an earlier one has
    // set.
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement() && child.nodeName() == kSetVariableTag) {
            updateVariable(child.toElement());
        }
    }
}

bool SkinContext::hasVariableUpdates(const QDomNode& node) const {
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement() && child.nodeName() == kSetVariableTag) {
            return true;
        }
    }
    return false;
}

QString SkinContext::variableNodeToString(const QDomElement& element) const {
    // An expression wins over the other attributes; name and format are then not looked at here. A
    // refused script gives an invalid value, whose text is empty.
    if (element.hasAttribute(kExpressionAttribute)) {
        return evaluateScript(element.attribute(kExpressionAttribute),
                m_xmlPath, element.lineNumber())
                .toString();
    }
    if (!element.hasAttribute(kNameAttribute)) {
        return nodeToString(element);
    }
    const QString name = element.attribute(kNameAttribute);
    if (!element.hasAttribute(kFormatAttribute)) {
        // The same attributes mean different things by tag: SetVariable carries its new value as
        // content, while Variable asks for the stored value. An unknown name gives an empty
        // string.
        if (element.nodeName() == kSetVariableTag) {
            return nodeToString(element);
        }
        return variable(name);
    }
    // For example, the format "knob_%1.svg" with the variable at "blue" gives "knob_blue.svg".
    return element.attribute(kFormatAttribute).arg(variable(name));
}

// Joins text, CDATA and variable elements in document order. A node with the text "btn_", a
// Variable whose value is "red" and the text ".svg" gives "btn_red.svg". Other elements are left
// out with a warning, comments without one.
QString SkinContext::nodeToString(const QDomNode& node) const {
    QString result;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) {
            if (child.nodeName() == kVariableTag) {
                result.append(variableNodeToString(child.toElement()));
            } else {
                kLogger.warning() << "Unhandled tag in node:" << tarvo::cutText(child.nodeName());
            }
        } else if (child.isText() || child.isCDATASection()) {
            result.append(child.nodeValue());
        }
    }
    return result;
}

QScriptValue SkinContext::evaluateScript(
        const QString& expression, const QString& fileName, int lineNumber) const {
    // The scope comes first, since the script must see this context's variables. The run and the
    // step below are local objects that live until the return, so they span the whole evaluation.
    ensureScriptScope();
    const ScriptBudget::Run run(m_pBudget.get());
    if (run.refused()) {
        return QScriptValue();
    }
    // A step that no limit ends is seen from outside.
    const QString what = QStringLiteral("%1:%2").arg(fileName, QString::number(lineNumber));
    const tarvo::stallguard::Step step(what);
    hangWhenTestsAsk(expression, what);
    // A script that evaluates a script stays under the outer limit.
    return m_pWatchdog->evaluate(expression, fileName, lineNumber, what);
}

QString SkinContext::scriptStopMessage() const {
    // The watchdog is shared by the root and its copies, so a stop in a nested context shows here
    // too.
    return m_pWatchdog->message();
}

qint64 SkinContext::scriptMillis() const {
    // Whole milliseconds, rounded down: 1,999,999 ns give 1. The budget is shared, so the time of
    // nested contexts is included.
    return m_pBudget->spentNanos() / (1000 * 1000);
}

QScriptValue SkinContext::importScriptExtension(const QString& extensionName) {
    ensureScriptScope();
    const QScriptValue result = m_pScriptEngine->importExtension(extensionName);
    // An exception during the import is logged and goes no further; the result is returned either
    // way.
    if (m_pScriptEngine->hasUncaughtException()) {
        kLogger.debug() << tarvo::cutText(result.toString());
    }
    return result;
}

QDomNode SkinContext::selectNode(const QDomNode& node, const QString& childName) {
    // The first child of that node name, found without a node handle for
    // each child passed.
    return node.namedItem(childName);
}

QDomElement SkinContext::selectElement(const QDomNode& node, const QString& childName) {
    // Null when there is no such child or when it is not an element.
    return selectNode(node, childName).toElement();
}

void SkinContext::setSkinBasePath(const QString& path) {
    // Replaces the search list of the "skin:" prefix for the whole program, including a template
    // directory added before. Call this first and setSkinTemplatePath afterwards, which also needs
    // the base path stored here.
    QDir::setSearchPaths(kSkinSearchPath, QStringList{path});
    m_skinBasePath = path;
    SkinFiles::setFolders(path, m_pConfig ? m_pConfig->getResourcePath() : QString());
}

void SkinContext::setSkinTemplatePath(const QString& templateDirectory) {
    // The skin's own folder comes first, so its file wins over one of the same name in the
    // template directory.
    QDir::setSearchPaths(kSkinSearchPath, QStringList{m_skinBasePath, templateDirectory});
}

void SkinContext::enableDebugger(bool state) const {
    // Attaching and detaching both need developer mode and the setting at "1"; otherwise the call
    // does nothing.
    if (!CommandLineArgs::instance().getDeveloper() || !m_pConfig ||
            m_pConfig->getValueString(ConfigKey(QStringLiteral("[ScriptDebugger]"),
                    QStringLiteral("Enabled"))) != QStringLiteral("1")) {
        return;
    }
    if (state) {
        m_pScriptDebugger->attachTo(m_pScriptEngine.get());
    } else {
        m_pScriptDebugger->detach();
    }
}

QDebug SkinContext::logWarning(const char* file, int line, const QDomNode& node) const {
    // The call of arg with several strings fills the places in one pass, so a "%4" inside a path
    // is not taken for a place. A null node is reported with line -1.
    return kLogger.warning().noquote()
            << QStringLiteral("%1:%2 SKIN ERROR at %3:%4 <%5>:")
                       .arg(QString::fromUtf8(file),
                               QString::number(line),
                               m_xmlPath,
                               QString::number(node.isNull() ? -1 : node.lineNumber()),
                               node.nodeName());
}

QString SkinContext::selectString(const QDomNode& node, const QString& childName) const {
    const QDomElement child = selectElement(node, childName);
    // A missing child and one without content both give a null string; hasNodeSelectString tells
    // them apart.
    return child.isNull() ? QString() : nodeToString(child);
}

QColor SkinContext::selectColor(const QDomNode& node, const QString& childName) const {
    const QString text = selectString(node, childName);
    QColor color;
    // Nine characters are read as "#AARRGGBB". "#80FF0000" becomes "#FF0000" with alpha 0x80,
    // which is 128. The alpha is set last, because setting the named colour resets it.
    if (text.startsWith('#') && text.length() == 9) {
        color.setNamedColor(QStringLiteral("#") + text.mid(3));
        bool ok = false;
        const int alpha = text.mid(1, 2).toInt(&ok, 16);
        if (ok) {
            color.setAlpha(alpha);
        }
    } else {
        color.setNamedColor(text);
    }
    return color;
}

int SkinContext::selectInt(const QDomNode& node, const QString& childName, bool* pOk) const {
    bool ok = false;
    // Decimal whole numbers only: "12.5" and "0x10" fail and give 0. A caller that must tell this
    // from a real 0 passes pOk.
    const int value = selectString(node, childName).toInt(&ok, 10);
    if (pOk) {
        *pOk = ok;
    }
    return ok ? value : 0;
}

bool SkinContext::selectBool(
        const QDomNode& node, const QString& childName, bool defaultValue) const {
    const QDomNode child = selectNode(node, childName);
    // The default is for a missing child. A child that is there but empty gives false, even when
    // the default is true.
    if (child.isNull()) {
        return defaultValue;
    }
    return containsTrue(nodeToString(child));
}

bool SkinContext::hasNodeSelectString(
        const QDomNode& node, const QString& childName, QString* pValue) const {
    const QDomNode child = selectNode(node, childName);
    // A missing child leaves the caller's value untouched; an empty one counts as found and sets
    // it to empty text.
    if (child.isNull()) {
        return false;
    }
    *pValue = nodeToString(child);
    return true;
}

bool SkinContext::hasNodeSelectBool(
        const QDomNode& node, const QString& childName, bool* pValue) const {
    const QDomNode child = selectNode(node, childName);
    if (child.isNull()) {
        return false;
    }
    *pValue = containsTrue(nodeToString(child));
    return true;
}

bool SkinContext::hasNodeSelectInt(
        const QDomNode& node, const QString& childName, int* pValue) const {
    const QDomNode child = selectNode(node, childName);
    if (child.isNull()) {
        return false;
    }
    bool ok = false;
    const int value = nodeToString(child).toInt(&ok, 10);
    // The value is written only after a successful conversion, so a caller can put its default
    // there beforehand and ignore the result.
    if (ok) {
        *pValue = value;
    }
    return ok;
}

bool SkinContext::hasNodeSelectDouble(
        const QDomNode& node, const QString& childName, double* pValue) const {
    const QDomNode child = selectNode(node, childName);
    if (child.isNull()) {
        return false;
    }
    bool ok = false;
    const double value = nodeToString(child).toDouble(&ok);
    if (ok) {
        *pValue = value;
    }
    return ok;
}

// static
bool SkinContext::hasAttributeSelectString(
        const QDomElement& element, const QString& attributeName, QString* pValue) {
    *pValue = element.hasAttribute(attributeName) ? element.attribute(attributeName) : QString();
    return !pValue->isNull();
}

bool SkinContext::selectAttributeBool(
        const QDomElement& element, const QString& attributeName, bool defaultValue) const {
    // As in selectBool, an attribute that is present but empty gives false, not the default.
    if (!element.hasAttribute(attributeName)) {
        return defaultValue;
    }
    return containsTrue(element.attribute(attributeName));
}

int SkinContext::scaleToWidgetSize(const QString& size) const {
    bool ok = false;
    const double value = size.toDouble(&ok);
    // Written as a negated comparison so that NaN is turned away together with negative numbers.
    if (!ok || !(value >= 0.0)) {
        return -1;
    }
    // At a scale factor of 1.5, "25" gives 37.5 and is rounded to 38. The result stays a double
    // until the check below, since converting one too large for int is undefined.
    const double scaled = std::round(m_scaleFactor * value);
    // Sizes beyond what a widget can take count as no size.
    if (!(scaled <= std::numeric_limits<int>::max())) {
        return -1;
    }
    return static_cast<int>(scaled);
}

// static
QString SkinContext::makeSkinPath(const QString& path) {
    // The colon test covers paths that already have a prefix, such as "skin:", and Qt resources,
    // which begin with ":/". A plain "btn.svg" becomes "skin:btn.svg", which Qt looks up in the
    // folders set by setSkinBasePath and setSkinTemplatePath.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char(':'))) {
        return path;
    }
    return QStringLiteral("skin:") + path;
}

PixmapSource SkinContext::getPixmapSource(const QDomNode& pixmapNode) const {
    if (pixmapNode.isNull()) {
        return PixmapSource();
    }
    const QDomNode svgNode = selectNode(pixmapNode, QStringLiteral("svg"));
    // An inline svg child wins over a path in the text. The source then has no path, and its cache
    // key comes from the finished bytes, so the same element with other variable values gets
    // another key when its bytes differ.
    if (!svgNode.isNull()) {
        const SvgParser parser(*this);
        PixmapSource source;
        source.setSVG(parser.saveToQByteArray(parser.parseSvgTree(svgNode, m_xmlPath)));
        return source;
    }
    return pixmapSourceFromPath(nodeToString(pixmapNode));
}

// static
PixmapSource SkinContext::pixmapSourceFromPath(const QString& path) {
    // Gives a source whose isEmpty is true, the same answer as for a null node.
    if (path.isEmpty()) {
        return PixmapSource();
    }
    return PixmapSource(makeSkinPath(path));
}

