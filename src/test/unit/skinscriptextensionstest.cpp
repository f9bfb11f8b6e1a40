/*
 * Runs scripts and inline SVG through a SkinContext to check the script extensions: console
 * output, and variable hooks in SVG attributes. The fixture tests read messages in memory through
 * a MessageCapture, while the plug-in tests go through the real log file, the library files on
 * disk, or library paths stripped of the plug-in. The log level and the library paths are global
 * to the process, so each test that changes them also restores them. Otherwise a later test would
 * run under the wrong level or without the plug-in.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLibrary>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>

#include "preferences/usersettings.h"
#include "skin/legacy/legacyskinparser.h"
#include "skin/skincontext.h"
#include "test/unit/messagecapture.h"
#include "util/logger.h"

namespace {

// Gives each test a fresh context and document, and runs it at log level 3 so that console.log, a
// debug message, is not filtered out before the capture sees it.
class SkinScriptExtensionsTest : public testing::Test {
  protected:
    void SetUp() override {
        m_logLevel = tarvo::g_logLevel;
        tarvo::g_logLevel = 3;
    }
    void TearDown() override {
        tarvo::g_logLevel = m_logLevel;
    }

    // Keeps the parsed tree in m_document, so a second call replaces the document. Malformed XML
    // is reported as a failure but does not stop the test; the caller then gets a null element.
    QDomElement parse(const QString& xml) {
        EXPECT_TRUE(m_document.setContent(xml)) << xml.toStdString();
        return m_document.documentElement();
    }

    // Only a placeholder: SetUp overwrites it with the level in force before the test.
    int m_logLevel = 1;
    QDomDocument m_document;
    SkinContext m_context{UserSettingsPointer(), QStringLiteral("skin.xml")};
};

TEST_F(SkinScriptExtensionsTest, ConsoleWritesArgumentsToTheLog) {
    MessageCapture capture;
    m_context.evaluateScript(QStringLiteral("console.log('level', 3, true)"));
    m_context.evaluateScript(QStringLiteral("console.warn('careful')"));
    // A null argument must come out as the word "null", joined to the others by one space.
    m_context.evaluateScript(QStringLiteral("console.error('broken', null)"));

    EXPECT_TRUE(capture.contains(QStringLiteral("level 3 true")));
    EXPECT_TRUE(capture.contains(QStringLiteral("careful")));
    EXPECT_TRUE(capture.contains(QStringLiteral("broken null")));
    // Covers debug and info too, which are not called above.
    for (const char* name : {"log", "debug", "info", "warn", "error"}) {
        EXPECT_EQ(QStringLiteral("function"),
                m_context
                        .evaluateScript(QStringLiteral("typeof console.%1")
                                                .arg(QString::fromLatin1(name)))
                        .toString())
                << name;
    }
}

// An inline SVG's attributes take skin variables through the hook, in the
// scope the SVG is read in; unknown names become empty.
TEST_F(SkinScriptExtensionsTest, SvgHookGivesVariablesOfTheScope) {
    m_context.setVariable(QStringLiteral("colour"), QStringLiteral("#112233"));
    const QDomElement node = parse(QStringLiteral(
            "<Pixmap><svg xmlns=\"http://www.w3.org/2000/svg\">"
            "<rect fill=\"variable('colour')\" width=\"variable('width')\" "
            "height=\"[variable('missing')]\" stroke=\"variable(colour)\"/></svg></Pixmap>"));

    // Declared outside the block so that the result outlives the child context that produced it.
    QByteArray svg;
    {
        // The child sees the parent's 'colour' but holds 'width' itself, so one read covers both
        // an inherited and a local variable.
        SkinContext child(m_context);
        child.setVariable(QStringLiteral("width"), QStringLiteral("42"));
        svg = child.getPixmapSource(node).getSvgSourceData();
    }
    EXPECT_TRUE(svg.contains("fill=\"#112233\"")) << svg.toStdString();
    EXPECT_TRUE(svg.contains("width=\"42\"")) << svg.toStdString();
    // Only the call is replaced, not the whole attribute: "[variable('missing')]" keeps its
    // brackets and becomes "[]".
    EXPECT_TRUE(svg.contains("height=\"[]\"")) << svg.toStdString();
    // Only quoted names are hooks.
    EXPECT_TRUE(svg.contains("stroke=\"variable(colour)\"")) << svg.toStdString();

    // The child's variable went with it.
    const QByteArray parentSvg = m_context.getPixmapSource(node).getSvgSourceData();
    // Reading the same node again also shows that the first read left it unchanged; had it been
    // rewritten, the width would still be 42 here.
    EXPECT_TRUE(parentSvg.contains("width=\"\"")) << parentSvg.toStdString();
}

// A file that can't be opened reads as an empty string, which fails the caller's check for the
// warning rather than passing unnoticed.
QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// The extensions are a plug-in of their own: what they write reaches the
// program's log file under the program's log level.
TEST(SkinScriptPluginTest, ConsoleWritesIntoTheProgramLog) {
    struct Case {
        int level;
        bool debugWritten;
    };
    // The warning is expected at both levels; console.log is expected only at 3.
    for (const Case& c : {Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.level);
        QTemporaryDir logDir;
        ASSERT_TRUE(logDir.isValid());
        // Puts back the level that initialize sets.
        LogLevelScope restoreLevel(tarvo::g_logLevel);
        ASSERT_TRUE(Logging::initialize(logDir.path(), c.level));
        {
            SkinContext context(UserSettingsPointer(), QStringLiteral("skin.xml"));
            context.evaluateScript(QStringLiteral("console.log('plugin', 'debug')"));
            context.evaluateScript(QStringLiteral("console.warn('plugin', 'warning')"));
        }
        // The log is read while logging is still running, so pending output has to be flushed
        // first. Shutdown then ends this round's logging before the next round initializes it in
        // another folder.
        Logging::flushLogFile();
        const QString log = readFile(logDir.filePath(QStringLiteral("tarvo.log")));
        Logging::shutdown();
        // The quotes enclose both words: the arguments arrive as one joined string, not as
        // separate log items.
        EXPECT_EQ(c.debugWritten, log.contains(QStringLiteral("SkinScript - \"plugin debug\"")))
                << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("SkinScript - \"plugin warning\"")))
                << log.toStdString();
    }
}

// The plug-in uses the program's logging and carries no copy of the
// program's logger: a copy's log level would keep its start value, and in a
// program that does not export its symbols `console.log` would never pass.
TEST(SkinScriptPluginTest, PluginCarriesNoLoggerOfItsOwn) {
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/script"));
    const QStringList files = dir.entryList(QDir::Files);
    // With no files the loop below would check nothing and the test would pass.
    ASSERT_FALSE(files.isEmpty()) << dir.path().toStdString();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QLibrary library(dir.filePath(name));
        ASSERT_TRUE(library.load()) << library.errorString().toStdString();
        // Looked up in the plug-in and its own dependencies only.
        EXPECT_EQ(nullptr, library.resolve("_ZN5tarvo10g_logLevelE"));
    }
}

// Without the plug-in among the library paths the extensions are missing:
// a skin still loads, inline SVG attributes pass unchanged, and the failed
// imports are written at debug level only.
TEST(SkinScriptPluginTest, MissingPluginOnlyLogsAtDebugLevel) {
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    // A guard rather than a call at the end, because a failing ASSERT returns early.
    const auto restorePaths =
            qScopeGuard([&libraryPaths] { QCoreApplication::setLibraryPaths(libraryPaths); });
    QStringList withoutPlugin;
    for (const QString& path : libraryPaths) {
        // Drops only the paths with a "script" entry, so plug-ins under the other paths can still
        // be found.
        if (!QDir(path).exists(QStringLiteral("script"))) {
            withoutPlugin.append(path);
        }
    }
    ASSERT_NE(libraryPaths, withoutPlugin) << "no plug-in folder among the library paths";
    QCoreApplication::setLibraryPaths(withoutPlugin);

    QTemporaryDir skinDir;
    ASSERT_TRUE(skinDir.isValid());
    {
        QFile skinFile(QDir(skinDir.path()).filePath(QStringLiteral("skin.xml")));
        ASSERT_TRUE(skinFile.open(QIODevice::WriteOnly));
        skinFile.write(
                "<skin><WidgetGroup><ObjectName>Plain</ObjectName><Size>40,20</Size>"
                "</WidgetGroup></skin>");
    }
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(
            "<Pixmap><svg xmlns=\"http://www.w3.org/2000/svg\">"
            "<rect fill=\"variable('colour')\"/></svg></Pixmap>")));
    const UserSettingsPointer pConfig(new UserSettings(QString()));

    // Warnings pass at level 1, debug messages at 3.
    for (const int logLevel : {1, 3}) {
        SCOPED_TRACE(logLevel);
        LogLevelScope level(logLevel);
        MessageCapture capture;
        {
            SkinContext context(pConfig, QStringLiteral("skin.xml"));
            context.setVariable(QStringLiteral("colour"), QStringLiteral("#112233"));
            // typeof yields "undefined" for an undeclared name, where using the name directly
            // would throw.
            EXPECT_EQ(QStringLiteral("undefined"),
                    context.evaluateScript(QStringLiteral("typeof console")).toString());
            EXPECT_EQ(QStringLiteral("undefined"),
                    context.evaluateScript(QStringLiteral("typeof svg")).toString());
            const QByteArray svg = context.getPixmapSource(document.documentElement())
                                           .getSvgSourceData();
            EXPECT_TRUE(svg.contains("fill=\"variable('colour')\"")) << svg.toStdString();
        }
        // New in each round, so the "Plain" widget found below can't be left over from the
        // previous one. It also outlives the parser, whose widgets are looked up after it is gone.
        QWidget parent;
        {
            LegacySkinParser parser(
                    pConfig, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            EXPECT_NE(nullptr, parser.parseSkin(skinDir.path(), &parent));
        }
        EXPECT_NE(nullptr, parent.findChild<QWidget*>(QStringLiteral("Plain")));

        const QStringList messages = capture.messages();
        // Counts the messages that contain the text, so each failed import has to be logged once
        // per root context.
        const int consoleImports = messages.filter(QStringLiteral("import console")).size();
        const int svgImports = messages.filter(QStringLiteral("import svg")).size();
        if (logLevel < 3) {
            EXPECT_EQ(0, consoleImports) << messages.join('\n').toStdString();
            EXPECT_EQ(0, svgImports) << messages.join('\n').toStdString();
        } else {
            // One root context above, one for the skin.
            EXPECT_EQ(2, consoleImports) << messages.join('\n').toStdString();
            EXPECT_EQ(2, svgImports) << messages.join('\n').toStdString();
        }
    }
}

} // namespace
