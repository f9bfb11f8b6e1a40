/*
 * Expands a copy of a skin's SVG in one walk through the tree, parents before children and
 * siblings in document order, so a script can define what later elements use. At each element the
 * attributes are settled first, then the tag decides whether text is filled in, the element is
 * replaced or a script runs. Expressions and scripts run in the parser's own child context, while
 * named variables and the hook pattern come from the parent.
 */
#include "skin/svgparser.h"

#include <QDomNamedNodeMap>
#include <QFile>
#include <QRegExp>
#include <QScriptEngine>
#include <QTextStream>

#include "skin/skincontext.h"
#include "skin/skinfiles.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("SvgParser");

// An attribute "expr-<name>" sets the attribute <name>.
const QRegExp& exprAttributePattern() {
    static const QRegExp s_pattern(QStringLiteral("^expr-([^=\\s]+)$"));
    return s_pattern;
}

} // namespace

SvgParser::SvgParser(const SkinContext& parent)
        : m_parentContext(parent),
          m_pContext(std::make_unique<SkinContext>(parent)) {
}

// Defined here, where SkinContext is complete, because the unique_ptr has to delete it.
SvgParser::~SvgParser() = default;

QDomNode SvgParser::parseSvgTree(
        const QDomNode& svgSkinNode, const QString& sourceFileName) const {
    m_currentFile = sourceFileName;
    QDomElement svgElement = svgSkinNode.cloneNode(true).toElement();
    parseTree(&svgElement);
    return svgElement;
}

void SvgParser::parseTree(QDomElement* pElement) const {
    // Has to precede the child loop: filling a text element removes its old children, which are
    // then not expanded.
    parseElement(pElement);
    // By index: a replaced child keeps its place, and the count is read
    // again after each child.
    const QDomNodeList children = pElement->childNodes();
    for (int i = 0; i < children.count(); ++i) {
        QDomNode child = children.at(i);
        if (child.isElement()) {
            QDomElement childElement = child.toElement();
            parseTree(&childElement);
        }
    }
}

void SvgParser::parseElement(QDomElement* pElement) const {
    // First, because an expr- attribute may supply what the tag handling reads: expr-value="'1+' +
    // '2'" sets value to 1+2, which the text branch evaluates to 3.
    parseAttributes(pElement);

    const QString tag = pElement->tagName();
    if (tag == QStringLiteral("text")) {
        if (pElement->hasAttribute(QStringLiteral("value"))) {
            const QScriptValue result = evaluateTemplateExpression(
                    pElement->attribute(QStringLiteral("value")), pElement->lineNumber());
            if (result.isValid()) {
                while (pElement->hasChildNodes()) {
                    pElement->removeChild(pElement->firstChild());
                }
                pElement->appendChild(pElement->ownerDocument().createTextNode(result.toString()));
            }
        }
    } else if (tag == QStringLiteral("Variable")) {
        QString value;
        if (pElement->hasAttribute(QStringLiteral("expression"))) {
            value = evaluateTemplateExpression(
                    pElement->attribute(QStringLiteral("expression")), pElement->lineNumber())
                            .toString();
        } else if (pElement->hasAttribute(QStringLiteral("name"))) {
            value = m_parentContext.variable(pElement->attribute(QStringLiteral("name")));
        }
        // An unknown variable name gives a null string, and the element then stays in the tree.
        if (!value.isNull()) {
            const QDomNode textNode = pElement->ownerDocument().createTextNode(value);
            QDomNode parent = pElement->parentNode();
            if (parent.replaceChild(textNode, *pElement).isNull()) {
                kLogger.debug() << "SVG : unable to replace dom node changed. \n";
            }
        }
    } else if (tag == QStringLiteral("script")) {
        if (pElement->hasAttribute(QStringLiteral("src"))) {
            // With src, the element's own text is not run, even when the file cannot be read.
            const QString source = pElement->attribute(QStringLiteral("src"));
            QByteArray bytes;
            // A refused file is named in a warning and runs nothing.
            if (SkinFiles::read(SkinContext::makeSkinPath(source), OutsideFile::Kind::Script,
                        &bytes)) {
                m_pContext->evaluateScript(QString::fromUtf8(bytes), source, 1);
            }
        } else {
            m_pContext->evaluateScript(pElement->text(), m_currentFile, pElement->lineNumber());
        }
    }
}

void SvgParser::parseAttributes(QDomElement* pElement) const {
    const QRegExp& hookRx = m_parentContext.hookRx();
    const QDomNamedNodeMap attributes = pElement->attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        QDomAttr attribute = attributes.item(i).toAttr();
        const QString name = attribute.name();
        // QRegExp stores its last match in the object, so a local copy holds cap(1) until it is
        // used below and leaves the shared pattern alone.
        QRegExp namePattern = exprAttributePattern();
        if (namePattern.indexIn(name) == -1) {
            if (hookRx.isEmpty()) {
                continue;
            }
            QString value = attribute.value();
            int position = 0;
            QRegExp hooks = hookRx;
            // Each match is evaluated as a member of svg.templateHooks and replaced in place. In
            // "x-foo()", a match "foo()" at 2 that yields "10" gives "x-10" and the search resumes
            // at 4, so text a hook produced is not searched again. A hook that throws leaves empty
            // text.
            while ((position = hooks.indexIn(value, position)) != -1) {
                const QString match = hooks.cap(0);
                const QString replacement =
                        evaluateTemplateExpression(
                                QStringLiteral("svg.templateHooks.") + match,
                                pElement->lineNumber())
                                .toString();
                value.replace(position, match.length(), replacement);
                position += replacement.length();
                // An empty match would find itself again.
                if (match.isEmpty()) {
                    ++position;
                }
            }
            attribute.setValue(value);
            continue;
        }
        const QString result =
                evaluateTemplateExpression(attribute.value(), pElement->lineNumber()).toString();
        // An empty result leaves the target as it was, so a plain attribute can serve as the
        // default. The expr- attribute itself stays in the output.
        if (!result.isEmpty()) {
            pElement->setAttribute(namePattern.cap(1), result);
        }
    }
}

QScriptValue SvgParser::evaluateTemplateExpression(
        const QString& expression, int lineNumber) const {
    const QScriptValue result = m_pContext->evaluateScript(expression, m_currentFile, lineNumber);
    const std::shared_ptr<QScriptEngine> pEngine = m_pContext->getScriptEngine();
    // evaluateScript hands back an exception as its result, so without this check the error's text
    // would end up in the SVG. The skin's other contexts share the engine, so the exception is
    // cleared before they use it.
    if (pEngine->hasUncaughtException()) {
        pEngine->clearExceptions();
        return QScriptValue();
    }
    return result;
}

QByteArray SvgParser::saveToQByteArray(const QDomNode& node) const {
    QByteArray data;
    QTextStream stream(&data, QIODevice::ReadWrite);
    const QDomNode copy = node.cloneNode(true);
    copy.save(stream, 2);
    // The stream buffers its output, so data may be incomplete until this flush.
    stream.flush();
    return data;
}
