/*
 * Checks that files built into the program's Qt resource tree can be reached under their ":/"
 * paths and hold the right kind of content: the licence text, logos, icon sets and translations.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTranslator>

namespace {

// The tree is compiled into the program and registered before main.
TEST(ResourcesTest, LicenceLogosAndPlaceholders) {
    QFile licence(QStringLiteral(":/gplv2.txt"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    const QByteArray text = licence.readAll();
    // Trimmed first, so blanks before the centred title do not matter.
    EXPECT_TRUE(text.trimmed().startsWith("GNU GENERAL PUBLIC LICENSE"));
    EXPECT_TRUE(text.contains("Version 2, June 1991"));

    // The SVG files are read as text, which needs no image plugin. The PNG files further down are
    // decoded, and QImage is null if one is missing or unreadable.
    for (const char* svg : {":/images/tarvo-icon-logo-symbolic.svg",
                 ":/images/tarvo_logo.svg",
                 ":/images/tarvo_icon.svg"}) {
        QFile file(QString::fromLatin1(svg));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << svg;
        EXPECT_TRUE(file.readAll().contains("<svg")) << svg;
    }
    for (const char* png : {":/images/help-bk.png",
                 ":/images/rateus.png",
                 ":/images/skin_preview_placeholder.png"}) {
        EXPECT_FALSE(QImage(QString::fromLatin1(png)).isNull()) << png;
    }
}

TEST(ResourcesTest, IconSets) {
    const QStringList library = QDir(QStringLiteral(":/images/library")).entryList(QDir::Files);
    // An exact count, so an icon added to or dropped from the folder needs a new number here; the
    // same goes for the preferences icons and the translations.
    EXPECT_EQ(22, library.size());
    EXPECT_TRUE(library.contains(QStringLiteral("cover_default.svg")));
    EXPECT_TRUE(library.contains(QStringLiteral("ic_library_history_current.svg")));
    const QStringList preferences =
            QDir(QStringLiteral(":/images/preferences")).entryList(QDir::Files);
    EXPECT_EQ(23, preferences.size());
    EXPECT_TRUE(preferences.contains(QStringLiteral("ic_preferences_waveforms.svg")));
    // The controller entries of the preferences tree and the sound page's
    // latency warnings load raster copies.
    const QImage controllers(QStringLiteral(":/images/preferences/ic_preferences_controllers.png"));
    // Covers a missing file too, as a null image has the size 0 by 0.
    EXPECT_EQ(QSize(32, 32), controllers.size());
    const QImage warning(QStringLiteral(":/images/preferences/ic_preferences_warning.png"));
    EXPECT_EQ(QSize(32, 32), warning.size());
}

TEST(ResourcesTest, TranslationCataloguesLoad) {
    const QStringList catalogues =
            QDir(QStringLiteral(":/translations")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(76, catalogues.size());
    // The names cover the separators in use: underscore, dash and dot.
    for (const char* language : {"de", "pt_BR", "zh_TW.Big5", "sq-AL"}) {
        SCOPED_TRACE(language);
        QTranslator translator;
        EXPECT_TRUE(translator.load(QStringLiteral(":/translations/tarvo_") +
                QString::fromLatin1(language) + QStringLiteral(".qm")));
    }
}

} // namespace
