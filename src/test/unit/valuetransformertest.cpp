/*
 * Checks how a Transform element becomes a chain of number steps, and how a skin context turns
 * nodes with text and variables into strings. The fixture parses the XML text and hands the
 * element to the transformer's parser or to the context. Both use the same context, so a variable
 * set there can also supply a step's number.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <memory>

#include "skin/skincontext.h"
#include "skin/valuetransformer.h"
#include "test/unit/messagecapture.h"

namespace {

class ValueTransformerTest : public testing::Test {
  protected:
    // The document element of the text, which must parse.
    QDomElement parse(const QString& xml) {
        // Not an ASSERT, which can't be used in a function that returns a value: after a failure
        // the test goes on with whatever element the document has.
        EXPECT_TRUE(m_document.setContent(xml));
        return m_document.documentElement();
    }

    // Takes ownership of the pointer the parser returns; it may be null, so check it before use.
    std::unique_ptr<ValueTransformer> parseTransform(const QString& xml) {
        return std::unique_ptr<ValueTransformer>(
                ValueTransformer::parseFromXml(parse(xml), m_context));
    }

    // Each parse() replaces the content, so use an element before parsing the next text.
    QDomDocument m_document;
    // Built anew for each test, so variables set in one don't reach another.
    SkinContext m_context{UserSettingsPointer(), QStringLiteral("skin.xml")};
};

TEST_F(ValueTransformerTest, StepsApplyInOrderAndInverseInReverse) {
    const auto pTransformer = parseTransform(
            "<Transform><Invert/><Add>1</Add></Transform>");
    ASSERT_NE(nullptr, pTransformer);
    // Invert negates: -0.25 + 1 = 0.75. Adding first would give -1.25.
    EXPECT_DOUBLE_EQ(0.75, pTransformer->transform(0.25));
    // The last step is undone first: 0.75 - 1 = -0.25, then negated.
    EXPECT_DOUBLE_EQ(0.25, pTransformer->transformInverse(0.75));
}

TEST_F(ValueTransformerTest, IsEqualAndNot) {
    const auto pIsEqual = parseTransform("<Transform><IsEqual>3</IsEqual></Transform>");
    ASSERT_NE(nullptr, pIsEqual);
    EXPECT_EQ(1.0, pIsEqual->transform(3.0));
    EXPECT_EQ(0.0, pIsEqual->transform(2.0));
    // A match can be traced back to the compared number, but a mismatch fits many inputs, so 0
    // simply gives 0.
    EXPECT_EQ(3.0, pIsEqual->transformInverse(1.0));
    EXPECT_EQ(0.0, pIsEqual->transformInverse(0.0));

    // Three in a row act as one: 0 becomes 1, 0, 1, and 0.5 becomes 0, 1, 0.
    const auto pNot = parseTransform("<Transform><Not/><Not/><Not/></Transform>");
    ASSERT_NE(nullptr, pNot);
    EXPECT_EQ(1.0, pNot->transform(0.0));
    EXPECT_EQ(0.0, pNot->transform(0.5));
    EXPECT_EQ(0.0, pNot->transformInverse(-1.0));
}

TEST_F(ValueTransformerTest, SkipsWhatIsNotAStep) {
    // Not a number, wrong letter case, text and comments: all skipped.
    const auto pTransformer = parseTransform(
            "<Transform>text<Add>one</Add><!-- c --><invert/><Add>2</Add>"
            "<IsEqual></IsEqual></Transform>");
    ASSERT_NE(nullptr, pTransformer);
    // Only the second Add counts. With the lower-case invert applied too, the result would be 1.5.
    EXPECT_DOUBLE_EQ(2.5, pTransformer->transform(0.5));

    // An element whose children are all skipped still gives a transformer, which passes values
    // through; one without children gives null.
    const auto pEmpty = parseTransform("<Transform><Unknown/></Transform>");
    ASSERT_NE(nullptr, pEmpty);
    EXPECT_EQ(0.125, pEmpty->transform(0.125));
    EXPECT_EQ(0.125, pEmpty->transformInverse(0.125));

    EXPECT_EQ(nullptr, parseTransform("<Transform/>"));
    EXPECT_EQ(nullptr, ValueTransformer::parseFromXml(QDomElement(), m_context));
}

TEST_F(ValueTransformerTest, NumbersMayComeFromSkinVariables) {
    m_context.setVariable("offset", "0.5");
    const auto pTransformer = parseTransform(
            "<Transform><Add><Variable name=\"offset\"/></Add>"
            "<IsEqual>1<Variable name=\"offset\"/></IsEqual></Transform>");
    ASSERT_NE(nullptr, pTransformer);
    // Add 0.5, then compare with "1" followed by the variable: 10.5.
    EXPECT_EQ(0.0, pTransformer->transform(1.0));
    // 10 + 0.5 matches 10.5, while 1 + 0.5 above does not, so the parts are joined as text and not
    // summed.
    EXPECT_EQ(1.0, pTransformer->transform(10.0));
}

TEST_F(ValueTransformerTest, NodeToStringExpandsVariables) {
    m_context.setVariable("name", "Tarvo");
    // Set as text, hence the parseInt in the expression below: in a script "2" + 1 is "21", not 3.
    m_context.setVariable("value", "2");
    struct Case {
        const char* xml;
        const char* text;
    };
    for (const Case c : {
                 Case{"<N>Hello There</N>", "Hello There"},
                 Case{"<N>Hello <Variable name=\"name\"/></N>", "Hello Tarvo"},
                 Case{"<N>Hello <Variable name=\"name\" format=\"-%1-\"/></N>", "Hello -Tarvo-"},
                 Case{"<N>Hello <Variable expression=\"'Tarvo, value + 1 = ' + "
                      "(parseInt(value) + 1)\"/>. Isn't that great?</N>",
                         "Hello Tarvo, value + 1 = 3. Isn't that great?"},
                 Case{"<N>a<Other>x</Other><![CDATA[<b>]]></N>", "a<b>"},
                 Case{"<N><Variable name=\"unknown\"/></N>", ""},
         }) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(QString(c.text), m_context.nodeToString(parse(c.xml)));
    }
}

TEST_F(ValueTransformerTest, NodeToStringWarnsAboutOtherElements) {
    // Warnings are written at every log level, debug lines are not.
    const LogLevelScope level(0);
    MessageCapture log;
    EXPECT_EQ(QString("12"), m_context.nodeToString(parse("<Add>1<Other/>2</Add>")));
    EXPECT_EQ(1, log.count("Unhandled tag in node: \"Other\""));
}

TEST_F(ValueTransformerTest, ChildContextKeepsItsVariables) {
    m_context.setVariable("test", "asdf");
    {
        SkinContext child(m_context);
        EXPECT_EQ(QString("asdf"), child.variable("test"));
        // The new text is expanded while the old value still holds, so "zxcv" is followed by the
        // inherited "asdf".
        child.updateVariables(parse(
                "<N><SetVariable name=\"test\">zxcv<Variable name=\"test\"/></SetVariable></N>"));
        EXPECT_EQ(QString("zxcvasdf"), child.variable("test"));
        EXPECT_EQ(QString("zxcvasdf"), child.evaluateScript("test").toString());
        EXPECT_EQ(QString("asdf"), m_context.variable("test"));
    }
    // Asked once the child is gone, to show that its value has not stayed behind in the parent's
    // scripts.
    EXPECT_EQ(QString("asdf"), m_context.evaluateScript("test").toString());
}

} // anonymous namespace
