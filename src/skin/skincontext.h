#pragma once

#include <QColor>
#include <QDebug>
#include <QDomElement>
#include <QDomNode>
#include <QHash>
#include <QRegExp>
#include <QScriptValue>
#include <QString>
#include <memory>
#include <vector>

#include "preferences/usersettings.h"
#include "skin/pixmapsource.h"
#include "skin/skinscriptlimits.h"
#include "widget/paintable.h"

class QScriptEngine;
class QScriptEngineDebugger;
class QWidget;
class ScriptBudget;
class ScriptWatchdog;
class SingletonMap;

// The scope in which one piece of a skin document is read: the skin file,
// the skin variables and the script engine that evaluates expressions in
// the skin. A root context owns a new engine; a child (the copy
// constructor) shares it, sees its parent's variables as they were when it
// was made and has a script scope of its own, which its destructor pops
// again. A child's scope is pushed when the child first runs a script or
// hands out its engine: most scopes never run one, and building a scope
// copies the whole global object. Contexts sharing an engine are destroyed
// in the reverse order of their creation. GUI thread only.
class SkinContext {
  public:
    SkinContext(UserSettingsPointer pConfig,
            const QString& xmlPath,
            const SkinScriptLimits& limits = SkinScriptLimits());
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

    // The engine's result, exceptions included. A script past the limits,
    // at any depth, is stopped with a warning naming the file and line and
    // the limit, and gives no value; so do all later scripts of the skin.
    QScriptValue evaluateScript(const QString& expression,
            const QString& fileName = QString(), int lineNumber = 1) const;
    QScriptValue importScriptExtension(const QString& extensionName);
    // Why and where the skin's scripts were stopped; empty while they run.
    QString scriptStopMessage() const;
    // The time all scripts of the skin took so far.
    qint64 scriptMillis() const;
    // With this context's script scope current.
    std::shared_ptr<QScriptEngine> getScriptEngine() const;

    const QString& getXmlPath() const { return m_xmlPath; }
    // The file that warnings and script errors name from now on.
    void setXmlPath(const QString& xmlPath) { m_xmlPath = xmlPath; }
    double getScaleFactor() const { return m_scaleFactor; }
    // Children made from now on copy it.
    void setScaleFactor(double scaleFactor) { m_scaleFactor = scaleFactor; }
    // The SVG template hook pattern of the "svg" extension; empty without.
    const QRegExp& hookRx() const { return m_hookRx; }

    // The Qt search path "skin" becomes the one directory, kept as the base.
    void setSkinBasePath(const QString& path);
    // The search path "skin" becomes the base and the given directory.
    void setSkinTemplatePath(const QString& templateDirectory);

    // Attaches (or detaches) the script debugger, only in developer mode
    // with "[ScriptDebugger]" "Enabled" set to exactly "1".
    void enableDebugger(bool state) const;

    // A warning stream that holds the prefix
    // "<file>:<line> SKIN ERROR at <skin file>:<node line> <<node name>>:".
    QDebug logWarning(const char* file, int line, const QDomNode& node) const;

    // The first child of any node type whose node name equals childName.
    static QDomNode selectNode(const QDomNode& node, const QString& childName);
    static QDomElement selectElement(const QDomNode& node, const QString& childName);

    // Readers of a named child; a missing child never logs. Texts are read
    // with nodeToString, flags are true when the text contains "true" in
    // any letter case.
    QString selectString(const QDomNode& node, const QString& childName) const;
    // 0 when missing or not a base-10 integer.
    int selectInt(const QDomNode& node, const QString& childName, bool* pOk = nullptr) const;
    bool selectBool(const QDomNode& node, const QString& childName, bool defaultValue) const;
    // A colour name, or "#AARRGGBB" with the alpha first; invalid when
    // missing or unreadable.
    QColor selectColor(const QDomNode& node, const QString& childName) const;
    bool hasNodeSelectString(const QDomNode& node, const QString& childName, QString* pValue) const;
    bool hasNodeSelectBool(const QDomNode& node, const QString& childName, bool* pValue) const;
    // False, leaving the value alone, also when the text is no number.
    bool hasNodeSelectInt(const QDomNode& node, const QString& childName, int* pValue) const;
    bool hasNodeSelectDouble(const QDomNode& node, const QString& childName, double* pValue) const;
    // Whether the attribute is present; stores its value (null when absent).
    static bool hasAttributeSelectString(
            const QDomElement& element, const QString& attributeName, QString* pValue);
    bool selectAttributeBool(
            const QDomElement& element, const QString& attributeName, bool defaultValue) const;

    // The scaled, rounded size; -1 for a negative size or one that is no
    // number.
    int scaleToWidgetSize(const QString& size) const;

    // "skin:" + path, except for an empty path, one starting with "/" and
    // one holding ":" anywhere, which stay as they are.
    static QString makeSkinPath(const QString& path);

    // Inline SVG (an "svg" child, templated) or the node's text as a path;
    // empty for a null node.
    PixmapSource getPixmapSource(const QDomNode& pixmapNode) const;
    // Empty for an empty path.
    static PixmapSource pixmapSourceFromPath(const QString& path);
    PixmapSource getPixmapSourceByPath(const QString& path) const {
        return pixmapSourceFromPath(path);
    }
    // The draw mode named by the element's attribute "scalemode", else the
    // default.
    // Inline so that the context library needs only the mode names' header.
    Paintable::DrawMode selectScaleMode(
            const QDomElement& element, Paintable::DrawMode defaultMode) const {
        QString mode;
        if (hasAttributeSelectString(element, QStringLiteral("scalemode"), &mode)) {
            return Paintable::DrawModeFromString(mode);
        }
        return defaultMode;
    }

    // The skin's one singleton map, shared by the root context and all its
    // children.
    void defineSingleton(const QString& name, QWidget* pWidget);
    // Null for an unknown name.
    QWidget* getSingletonWidget(const QString& name) const;

  private:
    // The scopes of the children of one root that are pushed on its engine,
    // by the order in which the children were made; the last is current.
    struct ScriptScopes {
        std::vector<quint64> pushed;
        quint64 nextSerial = 1;
    };
    // Pushes this child's scope unless it is pushed already, or unless a
    // context made after this one has its scope current (scripts then run
    // in that scope, as they would have with every scope pushed at once).
    void ensureScriptScope() const;

    QString m_xmlPath;
    QString m_skinBasePath;
    const UserSettingsPointer m_pConfig;
    QHash<QString, QString> m_variables;
    std::shared_ptr<QScriptEngine> m_pScriptEngine;
    // Shared like the engine, and gone before it.
    std::shared_ptr<ScriptWatchdog> m_pWatchdog;
    // Shared like the watchdog, and gone before it.
    std::shared_ptr<ScriptBudget> m_pBudget;
    std::shared_ptr<QScriptEngineDebugger> m_pScriptDebugger;
    std::shared_ptr<ScriptScopes> m_pScopes;
    // 0 for a root context.
    quint64 m_serial = 0;
    // A root's scope is the engine's own.
    mutable bool m_hasScriptScope;
    // Invalid in a root context and in a child without its scope; else the
    // engine's global object before the scope was pushed, restored by the
    // destructor.
    mutable QScriptValue m_parentGlobalObject;
    QRegExp m_hookRx;
    std::shared_ptr<SingletonMap> m_pSingletons;
    double m_scaleFactor = 1.0;
};
