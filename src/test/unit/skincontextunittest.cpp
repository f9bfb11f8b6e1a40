/*
 * Tests how a SkinContext reads skin XML and runs skin scripts: typed readers of children and
 * attributes, size and path conversion, pixmap sources, warnings, nested variable scopes and the
 * time limit on scripts. The fixture gives each test a fresh context and a document to parse into.
 * Tests with many inputs keep them in a local table and trace the current row, so that a failure
 * names it. Scopes must end in reverse order of their creation, which the nested blocks ensure,
 * because parent and child run their scripts in one engine.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScriptEngine>
#include <memory>

#include "skin/skincontext.h"
#include "test/unit/messagecapture.h"

namespace {

class SkinContextUnitTest : public testing::Test {
  protected:
    // The document element of the text, which must parse.
    QDomElement parse(const QString& xml) {
        // ASSERT cannot be used in a function that returns a value, so after bad XML the test is
        // marked as failed but goes on.
        EXPECT_TRUE(m_document.setContent(xml)) << xml.toStdString();
        return m_document.documentElement();
    }

    // Holds the tree of the latest parse; another call of parse replaces it.
    QDomDocument m_document;
    // Works without user settings. The file name is the one that warnings quote.
    SkinContext m_context{UserSettingsPointer(), QStringLiteral("skin.xml")};
};

TEST_F(SkinContextUnitTest, SelectReadersOfChildren) {
    const QDomElement node = parse(QStringLiteral(
            "<Widget><Text>a<Variable name=\"v\"/>c</Text><Number>12</Number>"
            "<Word>abc</Word><Real>2.5</Real><Flag>It is TRUE</Flag><Off>yes</Off></Widget>"));
    m_context.setVariable(QStringLiteral("v"), QStringLiteral("b"));

    // The Variable element is replaced by its value in place, so the text a, the value b and the
    // text c read as one string.
    EXPECT_EQ(QStringLiteral("abc"), m_context.selectString(node, QStringLiteral("Text")));
    // A missing child gives a null string, which differs from an empty one.
    EXPECT_TRUE(m_context.selectString(node, QStringLiteral("Missing")).isNull());

    struct IntCase {
        const char* child;
        int value;
        bool ok;
    };
    // A number with a fraction is not cut down to an integer: 2.5 gives 0 and not ok, just like a
    // word or a missing child.
    for (const IntCase c : {IntCase{"Number", 12, true}, IntCase{"Word", 0, false},
                 IntCase{"Real", 0, false}, IntCase{"Missing", 0, false}}) {
        SCOPED_TRACE(c.child);
        // Starts as the opposite of the expected result, so a reader that never sets it fails the
        // test.
        bool ok = !c.ok;
        EXPECT_EQ(c.value, m_context.selectInt(node, QString::fromLatin1(c.child), &ok));
        EXPECT_EQ(c.ok, ok);
        // A value no row expects. The reader must leave its target alone on failure, so Word gives
        // 0 from selectInt but keeps -7 here.
        int stored = -7;
        EXPECT_EQ(c.ok, m_context.hasNodeSelectInt(node, QString::fromLatin1(c.child), &stored));
        EXPECT_EQ(c.ok ? c.value : -7, stored);
    }

    struct BoolCase {
        const char* child;
        bool defaultValue;
        bool value;
        bool present;
    };
    // The text counts as true if it contains the word in any letter case, as in "It is TRUE". Any
    // other text, such as "yes", is false even when the default is true: the default serves only a
    // missing child.
    for (const BoolCase c : {BoolCase{"Flag", false, true, true}, BoolCase{"Off", true, false, true},
                 BoolCase{"Missing", true, true, false}, BoolCase{"Missing", false, false, false}}) {
        SCOPED_TRACE(c.child);
        EXPECT_EQ(c.value, m_context.selectBool(node, QString::fromLatin1(c.child), c.defaultValue));
        // Holds the default beforehand, so for a missing child the unchanged target equals the
        // expected value.
        bool stored = c.defaultValue;
        EXPECT_EQ(c.present, m_context.hasNodeSelectBool(node, QString::fromLatin1(c.child), &stored));
        EXPECT_EQ(c.value, stored);
    }

    double real = -1.0;
    EXPECT_TRUE(m_context.hasNodeSelectDouble(node, QStringLiteral("Real"), &real));
    EXPECT_EQ(2.5, real);
    // Both failing reads come after a successful one, to show that they keep the 2.5 already
    // stored.
    EXPECT_FALSE(m_context.hasNodeSelectDouble(node, QStringLiteral("Word"), &real));
    EXPECT_FALSE(m_context.hasNodeSelectDouble(node, QStringLiteral("Missing"), &real));
    EXPECT_EQ(2.5, real);

    QString text;
    EXPECT_FALSE(m_context.hasNodeSelectString(node, QStringLiteral("Missing"), &text));
    EXPECT_TRUE(m_context.hasNodeSelectString(node, QStringLiteral("Text"), &text));
    EXPECT_EQ(QStringLiteral("abc"), text);
}

TEST_F(SkinContextUnitTest, AttributeReaders) {
    const QDomElement element =
            parse(QStringLiteral("<Widget empty=\"\" flag=\"True\" other=\"1\"/>"));
    // Unlike the number readers of children, this one overwrites its target when it finds nothing:
    // "old" becomes null. An attribute that is present but empty counts as found.
    QString value = QStringLiteral("old");
    EXPECT_FALSE(SkinContext::hasAttributeSelectString(element, QStringLiteral("absent"), &value));
    EXPECT_TRUE(value.isNull());
    EXPECT_TRUE(SkinContext::hasAttributeSelectString(element, QStringLiteral("empty"), &value));
    EXPECT_TRUE(value.isEmpty());

    EXPECT_TRUE(m_context.selectAttributeBool(element, QStringLiteral("flag"), false));
    // "1" does not mean true, and the default of true is not used because the attribute exists.
    EXPECT_FALSE(m_context.selectAttributeBool(element, QStringLiteral("other"), true));
    EXPECT_TRUE(m_context.selectAttributeBool(element, QStringLiteral("absent"), true));
}

TEST_F(SkinContextUnitTest, ScaleToWidgetSize) {
    struct Case {
        const char* size;
        int expected;
    };
    // Halves round up, so 2.5 gives 3, and -1 is the result for text that is no usable size. "nan"
    // and "inf" need their own rows because Qt parses them as numbers. 3000000000 is finite but
    // above the largest 32-bit int, 2147483647.
    for (const Case c : {Case{"10", 10}, Case{"2.5", 3}, Case{"0", 0}, Case{"-1", -1},
                 Case{"abc", -1}, Case{"", -1}, Case{"nan", -1}, Case{"inf", -1},
                 // Beyond any widget size: no size rather than an overflow.
                 Case{"1e300", -1}, Case{"3000000000", -1}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(c.expected, m_context.scaleToWidgetSize(QString::fromLatin1(c.size)));
    }
}

TEST_F(SkinContextUnitTest, SkinPathsAndPixmapSources) {
    struct Case {
        const char* path;
        const char* skinPath;
    };
    // Only a relative path gets the skin: prefix. Rooted paths, drive letters and Qt resource
    // paths stay as they are, and an empty path stays empty instead of becoming a bare prefix.
    for (const Case c : {Case{"", ""}, Case{"/abs/knob.png", "/abs/knob.png"},
                 Case{"C:/knob.png", "C:/knob.png"}, Case{":/images/a.png", ":/images/a.png"},
                 Case{"images/knob.png", "skin:images/knob.png"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(QString::fromLatin1(c.skinPath), SkinContext::makeSkinPath(QString::fromLatin1(c.path)));
    }

    EXPECT_TRUE(m_context.getPixmapSource(QDomNode()).isEmpty());
    EXPECT_TRUE(SkinContext::pixmapSourceFromPath(QString()).isEmpty());

    // The file suffix decides the type, in any letter case. Only the last suffix counts, so
    // knob.svg.png below is a bitmap.
    const PixmapSource svg = m_context.getPixmapSource(parse(QStringLiteral("<Pixmap>a/KNOB.SVG</Pixmap>")));
    EXPECT_TRUE(svg.isSVG());
    EXPECT_EQ(QStringLiteral("skin:a/KNOB.SVG"), svg.getId());
    const PixmapSource bitmap = m_context.getPixmapSourceByPath(QStringLiteral("knob.svg.png"));
    EXPECT_FALSE(bitmap.isSVG());
    EXPECT_EQ(QStringLiteral("skin:knob.svg.png"), bitmap.getPath());
}

TEST_F(SkinContextUnitTest, InlineSvgSourcesAreKeyedByTheirBytes) {
    const QString pixmap = QStringLiteral(
            "<Pixmap><svg width=\"10\" expr-height=\"5 * 2\"><rect/></svg></Pixmap>");
    // The same markup is parsed twice into separate trees, so equal ids can come only from the
    // content, not from the identity of a node.
    const PixmapSource first = m_context.getPixmapSource(parse(pixmap));
    const PixmapSource second = m_context.getPixmapSource(parse(pixmap));
    const PixmapSource other = m_context.getPixmapSource(parse(QStringLiteral(
            "<Pixmap><svg width=\"11\"><rect/></svg></Pixmap>")));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.isSVG());
    // Inline markup has no file behind it, so the path is empty and the id is 40 hexadecimal
    // digits instead of a skin: path.
    EXPECT_TRUE(first.getPath().isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(first.getId()).hasMatch())
            << first.getId().toStdString();
    EXPECT_EQ(first.getId(), second.getId());
    EXPECT_NE(first.getId(), other.getId());
    // The expr-height attribute is evaluated as a script, 5 * 2, and its result appears in the
    // data as a plain height of 10.
    EXPECT_TRUE(first.getSvgSourceData().contains("height=\"10\""));
    // The skin document keeps its own form.
    EXPECT_FALSE(m_document.toString().contains(QStringLiteral("height=\"10\"")));
}

TEST_F(SkinContextUnitTest, LogWarningCarriesThePrefix) {
    const QDomElement node = parse(QStringLiteral("<Skin>\n\n<Knob/></Skin>"));
    MessageCapture capture;
    m_context.logWarning("widget.cpp", 12, node.firstChildElement()) << "broken";
    // A null node has neither a line nor a name, so the prefix shows -1 and empty brackets, and
    // the message still gets through.
    m_context.logWarning("widget.cpp", 13, QDomNode()) << "none";
    EXPECT_TRUE(capture.contains(QStringLiteral("widget.cpp:12 SKIN ERROR at skin.xml:3 <Knob>: broken")))
            << capture.messages().join('\n').toStdString();
    EXPECT_TRUE(capture.contains(QStringLiteral("widget.cpp:13 SKIN ERROR at skin.xml:-1 <>: none")));
}

TEST_F(SkinContextUnitTest, ChildScopesEndWithTheChild) {
    m_context.setVariable(QStringLiteral("name"), QStringLiteral("parent"));
    {
        // Constructing from another context opens a child scope, and the end of the block closes
        // it. The child first sees the parent's value and then hides it with its own.
        SkinContext child(m_context);
        EXPECT_EQ(QStringLiteral("parent"), child.evaluateScript(QStringLiteral("name")).toString());
        child.setVariable(QStringLiteral("name"), QStringLiteral("child"));
        child.evaluateScript(QStringLiteral("var leftover = 1;"));
        EXPECT_EQ(QStringLiteral("child"), child.variable(QStringLiteral("name")));
        EXPECT_EQ(QStringLiteral("child"), child.evaluateScript(QStringLiteral("name")).toString());
        // Checked while the child is still alive: setting the name there must not write through to
        // the parent.
        EXPECT_EQ(QStringLiteral("parent"), m_context.variable(QStringLiteral("name")));
    }
    EXPECT_EQ(QStringLiteral("parent"), m_context.evaluateScript(QStringLiteral("name")).toString());
    // typeof gives "undefined" for an undeclared name, where reading the name itself would raise a
    // script error.
    EXPECT_EQ(QStringLiteral("undefined"),
            m_context.evaluateScript(QStringLiteral("typeof leftover")).toString());
}

// Scopes that run no script of their own still hand their variables on,
// and scopes that start running scripts late keep the engine in order.
TEST_F(SkinContextUnitTest, ScopesThatRunScriptsLateOrNeverStillNest) {
    const auto evaluate = [](const SkinContext& context, const char* script) {
        return context.evaluateScript(QString::fromLatin1(script)).toString();
    };
    m_context.setVariable(QStringLiteral("a"), QStringLiteral("1"));
    // Kept to check at the end that the engine is back at this very object once all the scopes
    // have closed.
    const QScriptValue rootGlobal = m_context.getScriptEngine()->globalObject();
    {
        SkinContext outer(m_context);
        // No script runs in this scope yet, so its variable has to reach the inner scopes without
        // one.
        outer.setVariable(QStringLiteral("b"), QStringLiteral("2"));
        {
            SkinContext middle(outer);
            middle.setVariable(QStringLiteral("c"), QStringLiteral("3"));
            {
                SkinContext inner(middle);
                inner.setVariable(QStringLiteral("a"), QStringLiteral("4"));
                // The values are strings, so + joins them: a is 4 from the inner scope, hiding the
                // root's 1, b is 2 from the outer and c is 3 from the middle one.
                EXPECT_EQ(QStringLiteral("423"), evaluate(inner, "a + b + c"));
                // The hook reads a variable of the scope that runs it.
                EXPECT_EQ(QStringLiteral("2"), evaluate(inner, "svg.templateHooks.variable('b')"));
                // The outer scope starts running scripts while the inner
                // one is current: it runs them there, as with every scope
                // pushed when it was made.
                EXPECT_EQ(QStringLiteral("4"), evaluate(outer, "a"));
                evaluate(inner, "var innerOnly = 1;");
            }
            // A later script of the middle scope sees its own values and
            // nothing of the ended inner scope.
            EXPECT_EQ(QStringLiteral("123"), evaluate(middle, "a + b + c"));
            EXPECT_EQ(QStringLiteral("undefined"), evaluate(middle, "typeof innerOnly"));
            // The middle scope has already run scripts by now, so a changed variable must also
            // reach a scope that is in use.
            middle.setVariable(QStringLiteral("c"), QStringLiteral("5"));
            EXPECT_EQ(QStringLiteral("5"), evaluate(middle, "c"));
        }
        // Back in the outer scope, a is the root's 1 and b its own 2, while c has gone with the
        // middle scope.
        EXPECT_EQ(QStringLiteral("12"), evaluate(outer, "a + b"));
        EXPECT_EQ(QStringLiteral("undefined"), evaluate(outer, "typeof c"));
    }
    EXPECT_TRUE(m_context.getScriptEngine()->globalObject().strictlyEquals(rootGlobal));
    EXPECT_EQ(QStringLiteral("1"), evaluate(m_context, "a"));
    EXPECT_EQ(QStringLiteral("undefined"), evaluate(m_context, "typeof b"));
}

TEST_F(SkinContextUnitTest, SearchPathsOfSkinAndTemplates) {
    m_context.setSkinBasePath(QStringLiteral("/skins/Base"));
    EXPECT_EQ(QStringList{QStringLiteral("/skins/Base")}, QDir::searchPaths(QStringLiteral("skin")));
    m_context.setSkinTemplatePath(QStringLiteral("/skins/Base/templates"));
    // The template folder comes after the base folder. Qt tries search paths in order, so a file
    // in the skin itself wins over a template file of the same name.
    EXPECT_EQ((QStringList{QStringLiteral("/skins/Base"), QStringLiteral("/skins/Base/templates")}),
            QDir::searchPaths(QStringLiteral("skin")));
    // Search paths are global to the process, so they are cleared to keep later tests from finding
    // these folders.
    QDir::setSearchPaths(QStringLiteral("skin"), QStringList());
}

TEST_F(SkinContextUnitTest, LoopingScriptsStopAtTheTimeLimitWarned) {
    // A bare loop, a loop with a body, and a loop two function calls deep.
    for (const char* script : {"while (true) {}", "for (;;) { var x = 1; }",
                 "function f() { return f2(); } function f2() { for (;;) {} } f();"}) {
        SCOPED_TRACE(script);
        // Each row needs its own context, since one whose script was stopped runs no more scripts.
        SkinContext context(UserSettingsPointer(), QStringLiteral("skin.xml"));
        // Shows that scripts work before the loop, so that the invalid result at the end can be
        // put down to the stop.
        EXPECT_EQ(2, context.evaluateScript(QStringLiteral("1 + 1")).toInt32());
        MessageCapture capture;
        QElapsedTimer timer;
        timer.start();
        // The name and the line number passed here are what the warning quotes as loop.js:3.
        const QScriptValue result = context.evaluateScript(QString::fromLatin1(script),
                QStringLiteral("loop.js"), 3);
        // Scripts are stopped after 1000 ms; the wider bound leaves room for a slow machine.
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_TRUE(result.toString().isEmpty());
        EXPECT_TRUE(capture.contains(QStringLiteral("Script stopped after 1000 ms: loop.js:3")))
                << capture.messages().join('\n').toStdString();
        // The skin's later scripts do not run, so that many loops cannot
        // add up.
        EXPECT_FALSE(context.evaluateScript(QStringLiteral("1 + 1")).isValid());
    }
}

} // namespace
