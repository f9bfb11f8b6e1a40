/*
 * Checks how a skin context stores variables and puts them into text taken from XML nodes. Each
 * test sets variables on the fixture's context and, apart from the plain set-and-read case, builds
 * a small node tree with the fixture's document. The tree goes either to updateVariables, after
 * which the variables are read back, or to nodeToString, whose text is compared. Values come from
 * plain text, a nested Variable element, a format or a script expression. Variables must be set
 * before the tree is evaluated, not before it is built.
 */
#include <gtest/gtest.h>

#include <QDomDocument>

#include "skin/skincontext.h"
#include "test/tarvotest.h"

namespace {

class SkinContextTest : public TarvoTest {
  protected:
    QDomElement element(const QString& tag) {
        return m_document.createElement(tag);
    }
    QDomText text(const QString& content) {
        return m_document.createTextNode(content);
    }

    // Creates the nodes of a test but never gets them as children, so a test passes its own
    // topmost node to the context.
    QDomDocument m_document;
    // gtest builds a new fixture for each test, so variables set in one test can't leak into
    // another.
    SkinContext m_context{config(), QStringLiteral("test")};
};

TEST_F(SkinContextTest, TestVariable) {
    m_context.setVariable(QStringLiteral("test"), QStringLiteral("asdf"));
    EXPECT_QSTRING_EQ("asdf", m_context.variable(QStringLiteral("test")));
}

TEST_F(SkinContextTest, UpdateVariables) {
    m_context.setVariable(QStringLiteral("test"), QStringLiteral("asdf"));
    m_context.setVariable(QStringLiteral("test2"), QStringLiteral("1234"));
    m_context.setVariable(QStringLiteral("test3"), QStringLiteral("foo"));
    m_context.setVariable(QStringLiteral("test4"), QStringLiteral("bar"));

    QDomElement node = element(QStringLiteral("Template"));
    QDomElement first = element(QStringLiteral("SetVariable"));
    first.setAttribute(QStringLiteral("name"), QStringLiteral("test"));
    first.appendChild(text(QStringLiteral("zxcv")));
    node.appendChild(first);
    // Carries no text, only a format for the value test2 already has. Both %1 markers take that
    // value, so 1234 becomes 1234_1234.
    QDomElement second = element(QStringLiteral("SetVariable"));
    second.setAttribute(QStringLiteral("name"), QStringLiteral("test2"));
    second.setAttribute(QStringLiteral("format"), QStringLiteral("%1_%1"));
    node.appendChild(second);
    // test5 has no value before the update. The expression reads test3 and test4 by name as
    // strings, so + joins foo and bar to foobar.
    QDomElement third = element(QStringLiteral("SetVariable"));
    third.setAttribute(QStringLiteral("name"), QStringLiteral("test5"));
    third.setAttribute(QStringLiteral("expression"), QStringLiteral("test3 + test4"));
    node.appendChild(third);

    m_context.updateVariables(node);

    EXPECT_QSTRING_EQ("zxcv", m_context.variable(QStringLiteral("test")));
    EXPECT_QSTRING_EQ("1234_1234", m_context.variable(QStringLiteral("test2")));
    // Being read by the expression for test5 must not change test3 or test4.
    EXPECT_QSTRING_EQ("foo", m_context.variable(QStringLiteral("test3")));
    EXPECT_QSTRING_EQ("bar", m_context.variable(QStringLiteral("test4")));
    EXPECT_QSTRING_EQ("foobar", m_context.variable(QStringLiteral("test5")));
}

TEST_F(SkinContextTest, UpdateVariables_EmbeddedVariable) {
    m_context.setVariable(QStringLiteral("test"), QStringLiteral("asdf"));

    QDomElement node = element(QStringLiteral("Template"));
    QDomElement setVariable = element(QStringLiteral("SetVariable"));
    setVariable.setAttribute(QStringLiteral("name"), QStringLiteral("test2"));
    setVariable.appendChild(text(QStringLiteral("zxcv")));
    // Child order decides the result: the text comes first and the variable's value second, which
    // gives zxcvasdf and not asdfzxcv.
    QDomElement variable = element(QStringLiteral("Variable"));
    variable.setAttribute(QStringLiteral("name"), QStringLiteral("test"));
    setVariable.appendChild(variable);
    node.appendChild(setVariable);

    m_context.updateVariables(node);

    EXPECT_QSTRING_EQ("zxcvasdf", m_context.variable(QStringLiteral("test2")));
}

TEST_F(SkinContextTest, NoVariable) {
    QDomElement node = element(QStringLiteral("Test"));
    node.appendChild(text(QStringLiteral("Hello There")));
    EXPECT_QSTRING_EQ("Hello There", m_context.nodeToString(node));
}

TEST_F(SkinContextTest, VariableByName) {
    QDomElement node = element(QStringLiteral("Test"));
    node.appendChild(text(QStringLiteral("Hello ")));
    QDomElement variable = element(QStringLiteral("Variable"));
    variable.setAttribute(QStringLiteral("name"), QStringLiteral("name"));
    node.appendChild(variable);

    // Setting the variable after the tree was built is enough, because the name is looked up when
    // nodeToString runs.
    m_context.setVariable(QStringLiteral("name"), QStringLiteral("Tarvo"));
    EXPECT_QSTRING_EQ("Hello Tarvo", m_context.nodeToString(node));
}

TEST_F(SkinContextTest, VariableWithFormat) {
    QDomElement node = element(QStringLiteral("Test"));
    node.appendChild(text(QStringLiteral("Hello ")));
    QDomElement variable = element(QStringLiteral("Variable"));
    variable.setAttribute(QStringLiteral("name"), QStringLiteral("name"));
    // The format wraps just the variable's value; the text node before it stays as it is.
    variable.setAttribute(QStringLiteral("format"), QStringLiteral("-%1-"));
    node.appendChild(variable);

    m_context.setVariable(QStringLiteral("name"), QStringLiteral("Tarvo"));
    EXPECT_QSTRING_EQ("Hello -Tarvo-", m_context.nodeToString(node));
}

TEST_F(SkinContextTest, VariableWithExpression) {
    QDomElement node = element(QStringLiteral("Test"));
    node.appendChild(text(QStringLiteral("Hello ")));
    QDomElement variable = element(QStringLiteral("Variable"));
    // Variables reach the script as strings, so parseInt is needed: "2" + 1 would give 21. The
    // parentheses matter too, as without them 2 and 1 would be joined to the text one after the
    // other.
    variable.setAttribute(QStringLiteral("expression"),
            QStringLiteral("'Tarvo, value + 1 = ' + (parseInt(value) + 1)"));
    node.appendChild(variable);
    node.appendChild(text(QStringLiteral(". Isn't that great?")));

    m_context.setVariable(QStringLiteral("name"), QStringLiteral("Tarvo"));
    m_context.setVariable(QStringLiteral("value"), QStringLiteral("2"));
    EXPECT_QSTRING_EQ("Hello Tarvo, value + 1 = 3. Isn't that great?",
            m_context.nodeToString(node));
}

} // namespace
