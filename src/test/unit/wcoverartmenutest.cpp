/*
 * Triggers the actions of a WCoverArtMenu and checks which signals they send and what cover
 * information those carry. A subclass answers the file dialog from a prepared string, so no window
 * opens. The fixture lays out a temporary album folder with a real image and a text file named
 * like one; tests find an action by its visible text, trigger it and read the signals through
 * QSignalSpy.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "track/coverartutils.h"
#include "widget/wcoverartmenu.h"

namespace {

// The menu with the file dialog answered by the test: the dialog's title,
// folder and filter are recorded, the file given is chosen (empty:
// cancelled).
class AnsweredCoverArtMenu : public WCoverArtMenu {
  public:
    QString answer;
    QString title;
    QString folder;
    QString filter;

  protected:
    // Runs while the action is being triggered, so answer must be set before that, and the
    // recorded strings can be read as soon as trigger() returns. They describe the latest dialog
    // only.
    QString chooseCoverFile(
            const QString& dialogTitle, const QString& dialogFolder, const QString& dialogFilter) override {
        title = dialogTitle;
        folder = dialogFolder;
        filter = dialogFilter;
        return answer;
    }
};

class WCoverArtMenuTest : public testing::Test {
  protected:
    WCoverArtMenuTest() {
        // QSignalSpy keeps signal arguments as QVariant, which needs the type to be registered.
        qRegisterMetaType<CoverInfoRelative>();
        QDir(m_dir.path()).mkpath(QStringLiteral("album/covers"));
        // Only a path: no such file is written, as the track matters here just for the folder it
        // lies in.
        m_track = m_dir.filePath(QStringLiteral("album/track.mp3"));
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        m_image = m_dir.filePath(QStringLiteral("album/covers/front.png"));
        // EXPECT rather than ASSERT, because a fatal assertion contains a return and cannot be
        // used in a constructor.
        EXPECT_TRUE(image.save(m_image));
        // Hashed from the file as read back, not from the image in memory, so it is computed on
        // the same decoded pixels as a chosen file.
        m_hash = CoverArtUtils::calculateHash(QImage(m_image));
        // The name fits the dialog's filter but the content is text, so only an attempt to read it
        // can tell that it is no image.
        m_notImage = m_dir.filePath(QStringLiteral("album/notes.png"));
        QFile notes(m_notImage);
        EXPECT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not an image");
    }

    // Compares the whole visible text and gives nullptr if nothing matches. Callers trigger the
    // result unchecked, so a label changed in the menu must be changed here too.
    QAction* action(const char* text) {
        for (QAction* pAction : m_menu.actions()) {
            if (pAction->text() == QString::fromLatin1(text)) {
                return pAction;
            }
        }
        return nullptr;
    }

    QTemporaryDir m_dir;
    QString m_track;
    QString m_image;
    QString m_notImage;
    quint16 m_hash = 0;
    AnsweredCoverArtMenu m_menu;
};

TEST_F(WCoverArtMenuTest, ActionsInTheirOrder) {
    QStringList texts;
    for (const QAction* pAction : m_menu.actions()) {
        texts.append(pAction->text());
    }
    // The full list is compared, so an added action or separator fails here as well as a changed
    // order.
    EXPECT_EQ((QStringList{QStringLiteral("Choose new cover"), QStringLiteral("Clear cover"),
                      QStringLiteral("Reload from file/folder")}),
            texts);
}

TEST_F(WCoverArtMenuTest, ClearAndReloadTouchNoFile) {
    QSignalSpy selected(&m_menu, &WCoverArtMenu::coverInfoSelected);
    QSignalSpy reload(&m_menu, &WCoverArtMenu::reloadCoverArt);

    action("Reload from file/folder")->trigger();
    EXPECT_EQ(1, reload.count());
    EXPECT_EQ(0, selected.count());

    action("Clear cover")->trigger();
    ASSERT_EQ(1, selected.count());
    // First signal, first argument. Clearing counts as the user's choice: the source is
    // USER_SELECTED although there is no cover, with an empty location and hash 0.
    const auto info = selected.at(0).at(0).value<CoverInfoRelative>();
    EXPECT_EQ(CoverInfoRelative::USER_SELECTED, info.source);
    EXPECT_EQ(CoverInfoRelative::NONE, info.type);
    EXPECT_TRUE(info.coverLocation.isEmpty());
    EXPECT_EQ(0, info.hash);
    EXPECT_EQ(1, reload.count());
}

// "Choose new cover": the dialog starts in the cover's or the track's
// folder; only a readable image is reported, with its location as chosen
// and its hash.
TEST_F(WCoverArtMenuTest, ChooseNewCover) {
    struct Case {
        const char* name;
        CoverInfoRelative::Type type;
        QString location;
        QString chosen;
        QString folder;
        bool selected;
    };
    const QString album = QDir(m_dir.filePath(QStringLiteral("album"))).absolutePath();
    // The relative "covers/front.png" is resolved against the track's folder, so the dialog starts
    // in album/covers. The other covers name no file and start in album itself.
    const Case cases[] = {
            {"file cover, relative", CoverInfoRelative::FILE, QStringLiteral("covers/front.png"),
                    m_image, album + QStringLiteral("/covers"), true},
            {"tag cover", CoverInfoRelative::METADATA, QString(), m_image, album, true},
            {"not an image", CoverInfoRelative::NONE, QString(), m_notImage, album, false},
            {"cancelled", CoverInfoRelative::NONE, QString(), QString(), album, false},
    };
    // One menu serves all cases, so each sets its cover and answer afresh, and a new spy starts
    // counting from zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoverInfo cover;
        cover.type = c.type;
        cover.coverLocation = c.location;
        cover.trackLocation = m_track;
        m_menu.setCoverInfo(cover);
        QSignalSpy selected(&m_menu, &WCoverArtMenu::coverInfoSelected);

        m_menu.answer = c.chosen;
        action("Choose new cover")->trigger();

        EXPECT_EQ(c.folder, m_menu.folder);
        EXPECT_EQ(QStringLiteral("Change Cover Art"), m_menu.title);
        EXPECT_EQ(QStringLiteral("Image Files (*.jpg *.jpeg *.png *.gif *.bmp)"), m_menu.filter);
        // ASSERT, so that at(0) below is not reached with an empty list.
        ASSERT_EQ(c.selected ? 1 : 0, selected.count());
        if (c.selected) {
            const auto info = selected.at(0).at(0).value<CoverInfoRelative>();
            EXPECT_EQ(CoverInfoRelative::USER_SELECTED, info.source);
            EXPECT_EQ(CoverInfoRelative::FILE, info.type);
            EXPECT_EQ(c.chosen, info.coverLocation);
            EXPECT_EQ(m_hash, info.hash);
        }
    }
}

} // namespace
