#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <memory>

#include "preferences/usersettings.h"
#include "skin/imgloader.h"
#include "skin/legacy/colorschemeparser.h"
#include "skin/wskincolor.h"
#include "skin/wimagestore.h"
#include "widget/wpixmapstore.h"

namespace {

// The shipped default skin, relative to the working directory (the
// repository root).
QString skinDir() {
    return QDir::current().absoluteFilePath(QStringLiteral("res/skins/Quorne"));
}

QDomDocument readXml(const QString& path) {
    QDomDocument document;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QString error;
    int line = 0;
    EXPECT_TRUE(document.setContent(&file, &error, &line))
            << path.toStdString() << ":" << line << ": " << error.toStdString();
    return document;
}

// The texts of every element below the node that holds no other element.
void collectTexts(const QDomNode& node, QStringList* pTexts) {
    bool leaf = true;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) {
            leaf = false;
            collectTexts(child, pTexts);
        }
    }
    if (leaf && node.isElement()) {
        pTexts->append(node.toElement().text().trimmed());
    }
}

void collectAttributes(const QDomNode& node, const QString& tag, const QString& name,
        QStringList* pValues) {
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement()) {
            continue;
        }
        const QDomElement element = child.toElement();
        if (element.tagName() == tag && element.hasAttribute(name)) {
            pValues->append(element.attribute(name));
        }
        collectAttributes(child, tag, name, pValues);
    }
}

QStringList skinXmlFiles() {
    return QDir(skinDir()).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

TEST(QuorneSkinTest, EveryFileTheSkinNamesIsThere) {
    ASSERT_TRUE(QFileInfo(skinDir() + QStringLiteral("/skin.xml")).isFile());
    QStringList images;
    QStringList skinFiles;
    for (const QString& name : skinXmlFiles()) {
        SCOPED_TRACE(name.toStdString());
        const QDomDocument document = readXml(skinDir() + QLatin1Char('/') + name);
        QStringList texts;
        collectTexts(document.documentElement(), &texts);
        for (const QString& text : texts) {
            if (text.startsWith(QLatin1String("images/"))) {
                images.append(text);
            }
        }
        collectAttributes(document.documentElement(), QStringLiteral("Template"),
                QStringLiteral("src"), &skinFiles);
        collectAttributes(document.documentElement(), QStringLiteral("Style"),
                QStringLiteral("src"), &skinFiles);
    }
    // A template or style that the skin names but does not ship would
    // silently leave its part of the window empty or unstyled.
    EXPECT_FALSE(skinFiles.isEmpty());
    for (const QString& file : skinFiles) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(file.startsWith(QLatin1String("skin:")));
        EXPECT_TRUE(QFileInfo(skinDir() + QLatin1Char('/') + file.mid(5)).isFile());
    }
    EXPECT_GT(images.size(), 20);
    for (const QString& image : images) {
        SCOPED_TRACE(image.toStdString());
        const QString path = skinDir() + QLatin1Char('/') + image;
        if (image.endsWith(QLatin1String(".svg"))) {
            QSvgRenderer renderer(path);
            EXPECT_TRUE(renderer.isValid());
            continue;
        }
        // Every bitmap comes with an "@2x" variant of twice its size, so
        // that scaled screens get sharp pictures.
        QImageReader reader(path);
        const QSize size = reader.size();
        EXPECT_TRUE(size.isValid() && !size.isEmpty());
        QImageReader variant(ImgLoader::variantFileName(path, QStringLiteral("@2x")));
        EXPECT_EQ(size * 2, variant.size());
        EXPECT_FALSE(reader.read().isNull());
    }
}

TEST(QuorneSkinTest, TemplatesWrapTheirElementsInOneRoot) {
    // A template's root is not parsed; a widget written at the root level
    // would never appear.
    for (const QString& name : skinXmlFiles()) {
        if (name == QLatin1String("skin.xml")) {
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        const QDomElement root = readXml(skinDir() + QLatin1Char('/') + name).documentElement();
        EXPECT_EQ(QStringLiteral("Template"), root.tagName());
        EXPECT_FALSE(root.firstChildElement().isNull());
    }
}

// Each test leaves the stores with plain loaders, as the program starts.
class QuorneSchemeTest : public testing::Test {
  protected:
    QuorneSchemeTest()
            : m_pConfig(new UserSettings(m_dir.filePath(QStringLiteral("settings.cfg")))),
              m_searchPaths(QDir::searchPaths(QStringLiteral("skin"))) {
        QDir::setSearchPaths(QStringLiteral("skin"), {skinDir()});
    }
    ~QuorneSchemeTest() override {
        QDir::setSearchPaths(QStringLiteral("skin"), m_searchPaths);
        const QSharedPointer<ImgSource> pPlain(new ImgLoader());
        WPixmapStore::setLoader(pPlain);
        WImageStore::setLoader(pPlain);
        WSkinColor::setLoader(pPlain);
    }

    // Installs the named scheme of the shipped skin; returns its style.
    QString install(const QString& scheme) {
        m_pConfig->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("Scheme")),
                ConfigValue(scheme));
        const QDomDocument document = readXml(skinDir() + QStringLiteral("/skin.xml"));
        QString style = QStringLiteral("untouched");
        ColorSchemeParser::setupLegacyColorSchemes(document.documentElement(), m_pConfig, &style);
        return style;
    }

    QTemporaryDir m_dir;
    UserSettingsPointer m_pConfig;
    const QStringList m_searchPaths;
};

TEST_F(QuorneSchemeTest, SchemesRecolourTheAccentOnly) {
    const QColor accent(QStringLiteral("#3d9be9"));
    const QColor hotcue(QStringLiteral("#f0a030"));
    const QColor play(QStringLiteral("#42c06e"));
    struct Case {
        const char* scheme;
        int accentHueMin;
        int accentHueMax;
        bool style;
    };
    // The empty setting is the first scheme, Slate.
    for (const Case c : {Case{"", 200, 215, false}, Case{"Slate", 200, 215, false},
                 Case{"Ember", 5, 30, true}}) {
        SCOPED_TRACE(c.scheme);
        const QString style = install(QLatin1String(c.scheme));
        EXPECT_NE(QStringLiteral("untouched"), style);
        EXPECT_EQ(c.style, !style.isEmpty());
        ASSERT_TRUE(WPixmapStore::willCorrectColors());

        const QColor accentOut = WSkinColor::getCorrectColor(accent);
        EXPECT_GE(accentOut.hsvHue(), c.accentHueMin);
        EXPECT_LE(accentOut.hsvHue(), c.accentHueMax);
        EXPECT_GT(accentOut.hsvSaturation(), 150);
        // The hot cue amber and the play green mean the same in every scheme
        // (up to the rounding of a trip through HSV).
        for (const QColor& colour : {hotcue, play}) {
            const QColor out = WSkinColor::getCorrectColor(colour);
            EXPECT_NEAR(colour.red(), out.red(), 3);
            EXPECT_NEAR(colour.green(), out.green(), 3);
            EXPECT_NEAR(colour.blue(), out.blue(), 3);
        }

        // The pictures go through the same filters as the colours.
        const std::unique_ptr<QPixmap> pButton(
                WPixmapStore::getPixmapNoCache(QStringLiteral("skin:images/btn_on.png"), 1.0));
        ASSERT_TRUE(pButton && !pButton->isNull());
        const QColor face = pButton->toImage().pixelColor(pButton->width() / 2, 4);
        EXPECT_GE(face.hsvHue(), c.accentHueMin);
        EXPECT_LE(face.hsvHue(), c.accentHueMax);
    }
    EXPECT_EQ(QStringLiteral("untouched"), install(QStringLiteral("Daylight")));
    EXPECT_FALSE(WPixmapStore::willCorrectColors());
}

} // namespace
