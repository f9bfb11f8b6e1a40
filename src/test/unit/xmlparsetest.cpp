/*
 * Checks the loading of an XML file and the conversion of child elements to numbers and text. The
 * loading test writes files into the fixture's temporary directory and looks for messages in a log
 * capture; the selection test parses a literal in memory.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "test/unit/messagecapture.h"
#include "util/xmlparse.h"

namespace {

class XmlParseTest : public testing::Test {
  protected:
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // ASSERT_TRUE would not compile here, because it returns without a value and this method
        // returns a QString.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The QFile destructor closes the file on return, so the content is flushed before a test
        // reads it.
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(XmlParseTest, OpenReportsOnlyParseErrors) {
    MessageCapture log;
    EXPECT_TRUE(XmlParse::openXMLFile(m_dir.filePath("missing.xml"), "doc").isNull());
    EXPECT_FALSE(log.contains("Error parsing XML file"));

    const QString broken = writeFile("broken.xml", "<root><open></root>");
    EXPECT_TRUE(XmlParse::openXMLFile(broken, "doc").isNull());
    EXPECT_EQ(1, log.count("Error parsing XML file " + broken + ": "));
    EXPECT_TRUE(log.contains("at line 1, column"));

    const QString good = writeFile("good.xml", "<root><a>1</a></root>");
    const QDomElement root = XmlParse::openXMLFile(good, "doc");
    ASSERT_FALSE(root.isNull());
    EXPECT_EQ(QString("root"), root.tagName());
}

TEST_F(XmlParseTest, SelectConvertsTheFirstChildOfThatName) {
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QByteArray(
            "<root><n>12</n><n>13</n><f>2.5</f><t>x</t><N>7</N></root>")));
    const QDomElement root = document.documentElement();

    bool ok = false;
    EXPECT_EQ(12, XmlParse::selectNodeInt(root, "n", &ok));
    EXPECT_TRUE(ok);
    // "x" is not a number; only the flag tells this 0 from a stored 0.
    EXPECT_EQ(0, XmlParse::selectNodeInt(root, "t", &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(0, XmlParse::selectNodeInt(root, "missing", &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(2.5, XmlParse::selectNodeDouble(root, "f", &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(2.5f, XmlParse::selectNodeFloat(root, "f"));
    EXPECT_EQ(QString("x"), XmlParse::selectNodeQString(root, "t"));
    EXPECT_TRUE(XmlParse::selectNodeQString(root, "missing").isEmpty());
    // Names compare exactly.
    EXPECT_EQ(7, XmlParse::selectNodeInt(root, "N"));

    // A QDomElement is a handle to a shared node, so the child added through the cast is also seen
    // through the const root.
    QDomElement added = XmlParse::addElement(document, const_cast<QDomElement&>(root), "new", "v");
    EXPECT_EQ(QString("v"), XmlParse::selectNodeQString(root, "new"));
    EXPECT_EQ(root, added.parentNode());
}

} // anonymous namespace
