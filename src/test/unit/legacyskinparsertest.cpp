/*
 * Checks two parts of LegacySkinParser: which directories canParse accepts as skins, and what
 * style text getStyleFromNode takes from a widget node. Skin files are written into a temporary
 * directory owned by the fixture, and nodes are parsed from short XML strings. No test loads a
 * whole skin, so the parser is built without the objects it would need for that.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include "test/unit/plainimageloaders.h"
#include "skin/legacy/legacyskinparser.h"

namespace {

// The parser object without documents: reading whole skins is not asked of
// it here.
class ObjectOnlyParser : public LegacySkinParser {
  public:
    ObjectOnlyParser()
            : LegacySkinParser(UserSettingsPointer(), nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr) {
    }
    QWidget* parseSkin(const QString&, QWidget*) override {
        return nullptr;
    }
};

class LegacySkinParserTest : public testing::Test, private PlainImageLoaders {
  protected:
    // The file is closed, and its content flushed, when the QFile goes out of scope at the return,
    // so callers can read it at once. Parent folders must exist already, as opening a file does
    // not create them.
    QString write(const QString& name, const QByteArray& content) {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    QTemporaryDir m_dir;
};

TEST_F(LegacySkinParserTest, CanParseDirectoriesHoldingSkinXml) {
    ObjectOnlyParser parser;
    const QDir dir(m_dir.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("file")));
    // Makes skin.xml itself a directory. It is still accepted below, so the name has to exist but
    // need not be a regular file.
    ASSERT_TRUE(dir.mkpath(QStringLiteral("folder/skin.xml")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("without")));
    write(QStringLiteral("file/skin.xml"), "<skin/>");
    struct Case {
        const char* dir;
        bool parses;
    };
    for (const Case c : {Case{"file", true}, Case{"folder", true}, Case{"without", false},
                 Case{"missing", false}}) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(c.parses, parser.canParse(m_dir.filePath(QLatin1String(c.dir))));
    }
    // The argument must be the skin's directory, not the skin.xml inside it.
    EXPECT_FALSE(parser.canParse(m_dir.filePath(QStringLiteral("file/skin.xml"))));
}

// A null result means the node has no Style element, while a missing file gives an empty string
// that is not null. QString compares null and empty as equal, hence the separate isNull check. A
// src attribute wins over the element's text even when its file is missing, the src-windows text
// follows the src text, and the class name is replaced case-sensitively.
TEST_F(LegacySkinParserTest, StylesFromTextAndFiles) {
    const QString main = write(QStringLiteral("main.qss"), "QGroupBox { color: red; }\n");
    const QString extra = write(QStringLiteral("extra.qss"), "#Deck QGroupBox { margin: 1px; }");
    const QString missing = m_dir.filePath(QStringLiteral("none.qss"));
    struct Case {
        QString node;
        QString style;
        bool null;
    };
    const Case cases[] = {
            {QStringLiteral("<W/>"), QString(), true},
            {QStringLiteral("<W><Other>x</Other></W>"), QString(), true},
            {QStringLiteral("<W><Style>QLabel { } QGroupBox { } QGroupBox</Style></W>"),
                    QStringLiteral("QLabel { } WWidgetGroup { } WWidgetGroup"), false},
            // Text is not expanded.
            {QStringLiteral("<W><Style>a<Variable name=\"v\"/>b</Style></W>"),
                    QStringLiteral("ab"), false},
            {QStringLiteral("<W><Style src=\"%1\">ignored</Style></W>").arg(main),
                    QStringLiteral("WWidgetGroup { color: red; }\n"), false},
            {QStringLiteral("<W><Style src=\"%1\" src-windows=\"%2\"/></W>").arg(main, extra),
                    QStringLiteral("WWidgetGroup { color: red; }\n"
                                   "#Deck WWidgetGroup { margin: 1px; }"),
                    false},
            {QStringLiteral("<W><Style src=\"%1\" src-windows=\"%2\"/></W>").arg(missing, extra),
                    QStringLiteral("#Deck WWidgetGroup { margin: 1px; }"), false},
            {QStringLiteral("<W><Style src=\"%1\">text</Style></W>").arg(missing), QString(),
                    false},
            {QStringLiteral("<W><Style>qgroupbox</Style></W>"), QStringLiteral("qgroupbox"),
                    false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.toStdString());
        QDomDocument document;
        ASSERT_TRUE(document.setContent(c.node));
        const QString style = LegacySkinParser::getStyleFromNode(document.documentElement());
        EXPECT_EQ(c.null, style.isNull());
        EXPECT_EQ(c.style, style);
    }
}

TEST_F(LegacySkinParserTest, StyleFilesResolveThroughTheSkinPath) {
    write(QStringLiteral("style.qss"), "QGroupBox {}");
    QDir::setSearchPaths(QStringLiteral("skin"), {m_dir.path()});
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<W><Style src=\"skin:style.qss\"/></W>")));
    const QString style = LegacySkinParser::getStyleFromNode(document.documentElement());
    // Search paths are shared by the whole process. The empty list removes the prefix, so later
    // tests do not resolve it to a directory that is deleted with this fixture.
    QDir::setSearchPaths(QStringLiteral("skin"), {});
    EXPECT_EQ(QStringLiteral("WWidgetGroup {}"), style);
}

} // namespace
