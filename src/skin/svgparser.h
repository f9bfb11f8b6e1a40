#pragma once

#include <QByteArray>
#include <QDomElement>
#include <QDomNode>
#include <QScriptValue>
#include <QString>
#include <memory>

class SkinContext;

// Turns a skin's inline SVG into plain SVG: evaluates "expr-" attributes,
// replaces "Variable" elements by their values, fills "text" elements from
// their "value" expressions, runs "script" elements and applies the "svg"
// extension's template hooks to attribute values. Works on a copy; the
// skin document is not changed. Scripts run in a child context of the
// parent's, so nothing they define outlives the parser, which must go
// before its parent context. GUI thread.
class SvgParser {
  public:
    explicit SvgParser(const SkinContext& parent);
    virtual ~SvgParser();

    // The expanded deep copy of the node; fileName names the source for
    // script errors.
    QDomNode parseSvgTree(const QDomNode& svgSkinNode, const QString& sourceFileName) const;
    // The node as XML text, indented by 2.
    QByteArray saveToQByteArray(const QDomNode& node) const;

  private:
    void parseTree(QDomElement* pElement) const;
    void parseElement(QDomElement* pElement) const;
    void parseAttributes(QDomElement* pElement) const;
    // Invalid (empty text) when the expression throws.
    QScriptValue evaluateTemplateExpression(const QString& expression, int lineNumber) const;

    const SkinContext& m_parentContext;
    const std::unique_ptr<SkinContext> m_pContext;
    mutable QString m_currentFile;
};
