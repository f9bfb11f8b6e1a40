#include <gtest/gtest.h>

#include <QDomDocument>

#include "skin/skincontext.h"
#include "test/unit/messagecapture.h"
#include "util/logger.h"

namespace {

class SkinScriptExtensionsTest : public testing::Test {
  protected:
    void SetUp() override {
        m_logLevel = tarvo::g_logLevel;
        tarvo::g_logLevel = 3;
    }
    void TearDown() override {
        tarvo::g_logLevel = m_logLevel;
    }

    QDomElement parse(const QString& xml) {
        EXPECT_TRUE(m_document.setContent(xml)) << xml.toStdString();
        return m_document.documentElement();
    }

    int m_logLevel = 1;
    QDomDocument m_document;
    SkinContext m_context{UserSettingsPointer(), QStringLiteral("skin.xml")};
};

TEST_F(SkinScriptExtensionsTest, ConsoleWritesArgumentsToTheLog) {
    MessageCapture capture;
    m_context.evaluateScript(QStringLiteral("console.log('level', 3, true)"));
    m_context.evaluateScript(QStringLiteral("console.warn('careful')"));
    m_context.evaluateScript(QStringLiteral("console.error('broken', null)"));

    EXPECT_TRUE(capture.contains(QStringLiteral("level 3 true")));
    EXPECT_TRUE(capture.contains(QStringLiteral("careful")));
    EXPECT_TRUE(capture.contains(QStringLiteral("broken null")));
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

    QByteArray svg;
    {
        SkinContext child(m_context);
        child.setVariable(QStringLiteral("width"), QStringLiteral("42"));
        svg = child.getPixmapSource(node).getSvgSourceData();
    }
    EXPECT_TRUE(svg.contains("fill=\"#112233\"")) << svg.toStdString();
    EXPECT_TRUE(svg.contains("width=\"42\"")) << svg.toStdString();
    EXPECT_TRUE(svg.contains("height=\"[]\"")) << svg.toStdString();
    // Only quoted names are hooks.
    EXPECT_TRUE(svg.contains("stroke=\"variable(colour)\"")) << svg.toStdString();

    // The child's variable went with it.
    const QByteArray parentSvg = m_context.getPixmapSource(node).getSvgSourceData();
    EXPECT_TRUE(parentSvg.contains("width=\"\"")) << parentSvg.toStdString();
}

} // namespace
