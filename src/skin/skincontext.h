#pragma once

#include <QDomElement>
#include <QDomNode>
#include <QHash>
#include <QScriptValue>
#include <QString>
#include <memory>

#include "preferences/usersettings.h"

class QScriptEngine;

// The scope in which one piece of a skin document is read: the skin file,
// the skin variables and the script engine that evaluates expressions in
// the skin. A root context owns a new engine; a child (the copy
// constructor) shares it, sees its parent's variables as they were when it
// was made and pushes a script scope of its own, which its destructor pops
// again. Contexts sharing an engine are destroyed in the reverse order of
// their creation. GUI thread only.
class SkinContext {
  public:
    SkinContext(UserSettingsPointer pConfig, const QString& xmlPath);
    SkinContext(const SkinContext& parent);
    SkinContext& operator=(const SkinContext&) = delete;
    virtual ~SkinContext();

    // A null string when the name is unknown.
    QString variable(const QString& name) const;
    // Also visible to expressions under its name.
    void setVariable(const QString& name, const QString& value);
    // Applies one "SetVariable" element.
    void updateVariable(const QDomElement& element);
    // Applies every child element "SetVariable" in document order.
    void updateVariables(const QDomNode& node);
    bool hasVariableUpdates(const QDomNode& node) const;

    // The value of a "Variable" or "SetVariable" element: its expression,
    // else its own text (no name), else the named variable (formatted for
    // an attribute "format"; a "SetVariable" without format gives its own
    // text).
    QString variableNodeToString(const QDomElement& element) const;
    // The text children of the node in document order, "Variable" child
    // elements replaced by their value; other elements are skipped with a
    // warning.
    QString nodeToString(const QDomNode& node) const;

    // The engine's result, exceptions included.
    QScriptValue evaluateScript(const QString& expression,
            const QString& fileName = QString(), int lineNumber = 1) const;
    QScriptValue importScriptExtension(const QString& extensionName);
    std::shared_ptr<QScriptEngine> getScriptEngine() const { return m_pScriptEngine; }

    const QString& getXmlPath() const { return m_xmlPath; }
    double getScaleFactor() const { return m_scaleFactor; }

    // The first child of any node type whose node name equals childName.
    static QDomNode selectNode(const QDomNode& node, const QString& childName);
    static QDomElement selectElement(const QDomNode& node, const QString& childName);

  private:
    const QString m_xmlPath;
    QString m_skinBasePath;
    const UserSettingsPointer m_pConfig;
    QHash<QString, QString> m_variables;
    std::shared_ptr<QScriptEngine> m_pScriptEngine;
    // Invalid in a root context; in a child the engine's global object when
    // the child was made, restored by its destructor.
    QScriptValue m_parentGlobalObject;
    double m_scaleFactor = 1.0;
};
