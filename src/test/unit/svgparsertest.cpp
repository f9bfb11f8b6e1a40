/*
 * Runs small SVG texts through SvgParser and checks the expanded copy it returns: expression
 * attributes, Variable and text elements, scripts, and hook calls in attribute values. All but the
 * last test share a fixture that makes a new SvgParser for each text on one SkinContext, so
 * variables set on the context reach later texts while functions from an SVG's script do not. An
 * expression that throws leaves its target alone; a hook that throws takes its own text out.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "skin/skincontext.h"
#include "skin/svgparser.h"
#include "test/unit/messagecapture.h"

namespace {

class SvgParserTest : public testing::Test {
  protected:
    // The expanded copy of the document element of the text.
    QDomElement expand(const QString& xml) {
        EXPECT_TRUE(m_document.setContent(xml)) << xml.toStdString();
        const SvgParser parser(m_context);
        return parser.parseSvgTree(m_document.documentElement(), QStringLiteral("skin.xml"))
                .toElement();
    }

    QDomDocument m_document;
    SkinContext m_context{UserSettingsPointer(), QStringLiteral("skin.xml")};
};

TEST_F(SvgParserTest, ExprAttributesSetTheirTarget) {
    struct Case {
        const char* attribute;
        const char* expression;
        bool set;
        const char* value;
    };
    for (const Case c : {Case{"expr-width", "40 + 2", true, "42"},
                 Case{"expr-width", "''", false, ""},
                 Case{"expr-width", "throw 'no'", false, ""},
                 Case{"expr-width", "undefinedName.x", false, ""}}) {
        SCOPED_TRACE(c.expression);
        const QDomElement svg = expand(QStringLiteral("<svg %1=\"%2\"/>")
                                               .arg(QString::fromLatin1(c.attribute),
                                                       QString::fromLatin1(c.expression)));
        // attribute() gives an empty string for a missing attribute too, so this check is what
        // tells "not set" from "set to nothing". The expr- attribute itself stays in the copy in
        // each case.
        EXPECT_EQ(c.set, svg.hasAttribute(QStringLiteral("width")));
        EXPECT_EQ(QString::fromLatin1(c.value), svg.attribute(QStringLiteral("width")));
        EXPECT_TRUE(svg.hasAttribute(QString::fromLatin1(c.attribute)));
    }
    // Nothing after the dash: an ordinary attribute.
    const QDomElement plain = expand(QStringLiteral("<svg expr-=\"1 + 1\"/>"));
    EXPECT_EQ(QStringLiteral("1 + 1"), plain.attribute(QStringLiteral("expr-")));
    EXPECT_EQ(1, plain.attributes().count());
}

TEST_F(SvgParserTest, VariablesBecomeTextInPlace) {
    m_context.setVariable(QStringLiteral("colour"), QStringLiteral("red"));
    const QDomElement svg = expand(QStringLiteral(
            "<svg><g>a<Variable name=\"colour\"/>b<Variable name=\"unknown\"/>"
            "<Variable name=\"colour\" expression=\"'blue'\"/></g></svg>"));
    const QDomElement group = svg.firstChildElement();
    // The parts are "a", red, "b", nothing for the unknown name, then blue: an expression wins
    // over the name, although colour is set to red.
    EXPECT_EQ(QStringLiteral("aredbblue"), group.text());
    // The unknown name stays as it was.
    const QDomElement left = group.firstChildElement();
    EXPECT_EQ(QStringLiteral("Variable"), left.tagName());
    EXPECT_EQ(QStringLiteral("unknown"), left.attribute(QStringLiteral("name")));
    // The two resolved elements became text, so no second element follows.
    EXPECT_TRUE(left.nextSiblingElement().isNull());
}

TEST_F(SvgParserTest, TextValuesReplaceTheChildren) {
    const QDomElement filled = expand(QStringLiteral(
            "<svg><text value=\"'A' + 1\"><tspan>old</tspan>more</text></svg>"));
    const QDomElement text = filled.firstChildElement();
    // In JavaScript 'A' + 1 joins to "A1". That one text node takes the place of both the tspan
    // and the loose text after it.
    ASSERT_EQ(1, text.childNodes().count());
    EXPECT_TRUE(text.firstChild().isText());
    EXPECT_EQ(QStringLiteral("A1"), text.text());
    EXPECT_TRUE(text.hasAttribute(QStringLiteral("value")));

    const QDomElement kept = expand(
            QStringLiteral("<svg><text value=\"throw 1\"><tspan>old</tspan></text></svg>"));
    EXPECT_EQ(QStringLiteral("tspan"), kept.firstChildElement().firstChildElement().tagName());
}

TEST_F(SvgParserTest, ScriptsServeLaterElementsOfTheSameSvgOnly) {
    // The root's own attribute is evaluated before its script child has run, hence typeof, which
    // gives "undefined" for an unknown name instead of throwing. The rect comes after the script
    // and gets 2 * 21 = 42.
    const QDomElement svg = expand(QStringLiteral(
            "<svg expr-before=\"typeof twice\"><script>function twice(x) { return 2 * x; }</script>"
            "<rect expr-width=\"twice(21)\"/></svg>"));
    EXPECT_EQ(QStringLiteral("undefined"), svg.attribute(QStringLiteral("before")));
    EXPECT_EQ(QStringLiteral("42"), svg.firstChildElement(QStringLiteral("rect"))
                                            .attribute(QStringLiteral("width")));
    EXPECT_EQ(QStringLiteral("undefined"),
            m_context.evaluateScript(QStringLiteral("typeof twice")).toString());
    // The same context but a new tree: twice() is unknown again, the expression throws and no
    // width is set.
    const QDomElement other = expand(QStringLiteral("<svg expr-width=\"twice(1)\"/>"));
    EXPECT_FALSE(other.hasAttribute(QStringLiteral("width")));
}

TEST_F(SvgParserTest, ScriptFilesAreFoundThroughTheSkinPath) {
    QTemporaryDir skin;
    ASSERT_TRUE(skin.isValid());
    QFile script(skin.filePath(QStringLiteral("helpers.js")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("function size() { return 7; }");
    script.close();
    // The bare file name in src is looked up through the "skin:" search path, which depends on
    // this call.
    m_context.setSkinBasePath(skin.path());

    const QDomElement svg = expand(QStringLiteral(
            "<svg><script src=\"helpers.js\"/><rect expr-width=\"size()\"/></svg>"));
    EXPECT_EQ(QStringLiteral("7"), svg.firstChildElement(QStringLiteral("rect"))
                                           .attribute(QStringLiteral("width")));

    LogLevelScope debug(3);
    MessageCapture capture;
    expand(QStringLiteral("<svg><script src=\"missing.js\"/><rect expr-width=\"1\"/></svg>"));
    EXPECT_TRUE(capture.contains(QStringLiteral("skin:missing.js: no such file")));
    // Search paths belong to the whole process, and this one names a temporary directory that is
    // about to be removed.
    QDir::setSearchPaths(QStringLiteral("skin"), QStringList());
}

TEST_F(SvgParserTest, ValuesWithoutHookMatchesPassUnchanged) {
    // Without a hook pattern the values would pass unchanged for the wrong reason.
    ASSERT_FALSE(m_context.hookRx().isEmpty());
    const QDomElement svg = expand(
            QStringLiteral("<svg fill=\"$hook(a)\" stroke=\"variable(a)\" class=\"\"/>"));
    EXPECT_EQ(QStringLiteral("$hook(a)"), svg.attribute(QStringLiteral("fill")));
    EXPECT_EQ(QStringLiteral("variable(a)"), svg.attribute(QStringLiteral("stroke")));
    EXPECT_TRUE(svg.hasAttribute(QStringLiteral("class")));
}

} // namespace

namespace {

// The parser's use of the "svg" extension's hooks: every match replaced,
// searching on after the replacement, a throwing hook removing its text.
TEST(SvgHooksTest, HooksRewriteAttributeValues) {
    SkinContext context(UserSettingsPointer(), QStringLiteral("skin.xml"));
    ASSERT_FALSE(context.hookRx().isEmpty());
    context.setVariable(QStringLiteral("red"), QStringLiteral("#ff0000"));
    // A replacement that itself looks like a hook is not expanded again.
    context.setVariable(QStringLiteral("wide"), QStringLiteral("variable('red')"));
    // Wraps the hook that was there: the old function is kept in a variable and still does the
    // lookup, while the name 'broken' throws, to reach the failing path.
    context.evaluateScript(QStringLiteral(
            "var hook = svg.templateHooks.variable;"
            "svg.templateHooks.variable = function(name) {"
            "  if (name === 'broken') { throw 'no'; } return hook(name); };"));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(
            "<svg fill=\"variable('red')\" stroke=\"a variable('wide') b variable('wide')\" "
            "class=\"variable('broken')!\"/>")));
    const SvgParser parser(context);
    const QDomElement svg =
            parser.parseSvgTree(document.documentElement(), QStringLiteral("skin.xml")).toElement();
    EXPECT_EQ(QStringLiteral("#ff0000"), svg.attribute(QStringLiteral("fill")));
    // Each 'wide' becomes the text variable('red'). The search goes on behind that text, so it
    // stays as it is, and the second call in the value is still found.
    EXPECT_EQ(QStringLiteral("a variable('red') b variable('red')"),
            svg.attribute(QStringLiteral("stroke")));
    EXPECT_EQ(QStringLiteral("!"), svg.attribute(QStringLiteral("class")));
}

} // namespace
