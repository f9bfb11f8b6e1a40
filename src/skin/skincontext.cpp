#include "skin/skincontext.h"

#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValueIterator>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("SkinContext");

const QString kVariableTag = QStringLiteral("Variable");
const QString kSetVariableTag = QStringLiteral("SetVariable");
const QString kNameAttribute = QStringLiteral("name");
const QString kFormatAttribute = QStringLiteral("format");
const QString kExpressionAttribute = QStringLiteral("expression");

} // anonymous namespace

SkinContext::SkinContext(UserSettingsPointer pConfig, const QString& xmlPath)
        : m_xmlPath(xmlPath),
          m_pConfig(std::move(pConfig)),
          m_pScriptEngine(std::make_shared<QScriptEngine>()) {
    importScriptExtension(QStringLiteral("console"));
    importScriptExtension(QStringLiteral("svg"));
    m_pScriptEngine->installTranslatorFunctions();
}

SkinContext::SkinContext(const SkinContext& parent)
        : m_xmlPath(parent.m_xmlPath),
          m_skinBasePath(parent.m_skinBasePath),
          m_pConfig(parent.m_pConfig),
          m_variables(parent.m_variables),
          m_pScriptEngine(parent.m_pScriptEngine),
          m_parentGlobalObject(m_pScriptEngine->globalObject()),
          m_scaleFactor(parent.m_scaleFactor) {
    m_pScriptEngine->pushContext();
    // A new global object: the parent's properties, then the variables of
    // this scope, which win over same-named properties.
    QScriptValue globalObject = m_pScriptEngine->newObject();
    QScriptValueIterator it(m_parentGlobalObject);
    while (it.hasNext()) {
        it.next();
        globalObject.setProperty(it.name(), it.value(), QScriptValue::KeepExistingFlags);
    }
    for (auto variable = m_variables.constBegin(); variable != m_variables.constEnd(); ++variable) {
        globalObject.setProperty(variable.key(), variable.value(), QScriptValue::KeepExistingFlags);
    }
    m_pScriptEngine->setGlobalObject(globalObject);
}

SkinContext::~SkinContext() {
    if (m_parentGlobalObject.isValid()) {
        m_pScriptEngine->popContext();
        m_pScriptEngine->setGlobalObject(m_parentGlobalObject);
    }
}

QString SkinContext::variable(const QString& name) const {
    return m_variables.value(name);
}

void SkinContext::setVariable(const QString& name, const QString& value) {
    m_variables.insert(name, value);
    QScriptValue activationObject = m_pScriptEngine->currentContext()->activationObject();
    activationObject.setProperty(name, value, QScriptValue::KeepExistingFlags);
}

void SkinContext::updateVariable(const QDomElement& element) {
    if (!element.hasAttribute(kNameAttribute)) {
        kLogger.debug() << "Can't update variable without name:" << element.text();
        return;
    }
    setVariable(element.attribute(kNameAttribute), variableNodeToString(element));
}

void SkinContext::updateVariables(const QDomNode& node) {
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
        if (element.nodeName() == kSetVariableTag) {
            return nodeToString(element);
        }
        return variable(name);
    }
    return element.attribute(kFormatAttribute).arg(variable(name));
}

QString SkinContext::nodeToString(const QDomNode& node) const {
    QString result;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) {
            if (child.nodeName() == kVariableTag) {
                result.append(variableNodeToString(child.toElement()));
            } else {
                kLogger.warning() << "Unhandled tag in node:" << child.nodeName();
            }
        } else if (child.isText() || child.isCDATASection()) {
            result.append(child.nodeValue());
        }
    }
    return result;
}

QScriptValue SkinContext::evaluateScript(
        const QString& expression, const QString& fileName, int lineNumber) const {
    return m_pScriptEngine->evaluate(expression, fileName, lineNumber);
}

QScriptValue SkinContext::importScriptExtension(const QString& extensionName) {
    const QScriptValue result = m_pScriptEngine->importExtension(extensionName);
    if (m_pScriptEngine->hasUncaughtException()) {
        kLogger.debug() << result.toString();
    }
    return result;
}

QDomNode SkinContext::selectNode(const QDomNode& node, const QString& childName) {
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == childName) {
            return child;
        }
    }
    return QDomNode();
}

QDomElement SkinContext::selectElement(const QDomNode& node, const QString& childName) {
    return selectNode(node, childName).toElement();
}
