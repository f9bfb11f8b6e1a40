/*
 * Tests the popup manager, its two popups and the licence dialog without touching the user's
 * settings, browser or store. The fixture points QSettings at a temporary folder, swaps the
 * manager's URL opener for one that records pages, and offers a fake store library. The manager is
 * a single shared instance, so the destructor has to undo these replacements. Tests drive the
 * manager or click a popup's buttons, then read the INI file directly to see what was stored.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <memory>
#include <string>
#include <vector>

#include "dialog/aboutmedialog.h"
#include "dialog/helpwelcome.h"
#include "dialog/popupmanager.h"
#include "dialog/rateus.h"
#include "util/projectlinks.h"

namespace {

// A store-review library that the test describes: whether it loads, and
// whether it has the entry and what that answers.
class FakeStoreReviewLibrary : public StoreReviewLibrary {
  public:
    // Lives in the fixture and not in the fake, because the manager takes ownership of the library
    // while the test still has to read the counts.
    struct Record {
        int loads = 0;
        int unloads = 0;
        std::vector<std::string> productIds;
    };
    // Static because resolve() returns a lambda without captures, which can reach no object of its
    // own. It must point to a record before the fake is called; no call checks it for null.
    static Record* s_pRecord;
    static unsigned char s_answer;

    FakeStoreReviewLibrary(bool loads, bool hasEntry)
            : m_loads(loads),
              m_hasEntry(hasEntry) {
    }
    bool load() override {
        // Failed loads are counted too, so a test can tell a refused library from one that was
        // never tried.
        ++s_pRecord->loads;
        return m_loads;
    }
    ReviewEntry resolve(const char* name) override {
        // Answers to this one name; a request for another is treated like a library without the
        // entry.
        if (!m_hasEntry || qstrcmp(name, "ShowReviewDialog") != 0) {
            return nullptr;
        }
        return [](const char* productId) -> unsigned char {
            s_pRecord->productIds.emplace_back(productId);
            return s_answer;
        };
    }
    void unload() override {
        ++s_pRecord->unloads;
    }

  private:
    const bool m_loads;
    const bool m_hasEntry;
};

FakeStoreReviewLibrary::Record* FakeStoreReviewLibrary::s_pRecord = nullptr;
unsigned char FakeStoreReviewLibrary::s_answer = 1;

// The popup settings in a clean configuration folder of their own, the
// browser replaced by a list of the pages asked for.
class PopupManagerTest : public testing::Test {
  protected:
    // The members are initialised in the order of their declaration: the temporary folder exists
    // and the old variable is saved before the body overwrites the variable.
    PopupManagerTest()
            : m_previousXdg(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        // QSettings reads the variable once per process.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
        FakeStoreReviewLibrary::s_pRecord = &m_record;
        FakeStoreReviewLibrary::s_answer = 1;
        // The opener captures this fixture, so it must not stay in the manager after the fixture
        // is gone. The one it replaces is kept for the destructor.
        m_previousOpener = manager()->setUrlOpener([this](const QUrl& url) {
            m_opened.append(url.toString());
            return m_browserWorks;
        });
    }
    ~PopupManagerTest() override {
        manager()->setUrlOpener(m_previousOpener);
        // The fake leaves the manager before s_pRecord is cleared, since its calls write through
        // that pointer.
        manager()->setStoreReviewLibrary(nullptr);
        FakeStoreReviewLibrary::s_pRecord = nullptr;
        // A null array means the variable was not set, an empty one that it was set to nothing.
        // Unsetting it in the first case restores exactly what was there.
        if (m_previousXdg.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", m_previousXdg);
        }
        // QSettings has no call to read the earlier path, so it is worked out again. This has to
        // follow the restoring of the variable, which writableLocation() reads.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    static PopupManager* manager() {
        return PopupManager::instance();
    }

    QString iniPath() const {
        return QDir(m_config.path()).filePath(QStringLiteral("korlinLab/SundraTarvo.ini"));
    }
    // Reads the INI file beside the manager. A key that is not there gives an invalid value, whose
    // toInt() is 0 like a stored 0, so tests for absence ask isValid().
    QVariant stored(const char* key) const {
        QSettings settings(iniPath(), QSettings::IniFormat);
        return settings.value(QStringLiteral("Popup/") + QLatin1String(key));
    }
    // The settings object is destroyed on return, which writes the value out before the manager is
    // asked.
    void store(const char* key, int value) {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Popup/") + QLatin1String(key), value);
    }

    // Asking has an effect: an answer can change the stored state, so the calls form one sequence
    // and their number matters.
    std::vector<int> answers(int count) {
        std::vector<int> result;
        for (int i = 0; i < count; ++i) {
            result.push_back(manager()->nextPopupType());
        }
        return result;
    }

    QTemporaryDir m_config;
    const QByteArray m_previousXdg;
    PopupManager::UrlOpener m_previousOpener;
    QStringList m_opened;
    // What the replaced opener answers; the page is recorded either way.
    bool m_browserWorks = true;
    FakeStoreReviewLibrary::Record m_record;
};

// 3 is the first launch, 1 the help popup and 2 the rate popup. After the first launch the two
// take turns, starting with help, so the sixth answer is 1 and that is the type left in the file.
TEST_F(PopupManagerTest, CleanProfileAlternatesAfterTheFirstLaunch) {
    ASSERT_FALSE(QFileInfo::exists(iniPath()));
    EXPECT_EQ((std::vector<int>{3, 1, 2, 1, 2, 1}), answers(6));
    // The state lives in the user's INI file under the organisation's
    // folder.
    EXPECT_TRUE(QFileInfo::exists(iniPath()));
    EXPECT_EQ(0, stored("FirstLaunch").toInt());
    EXPECT_EQ(1, stored("LastPopupType").toInt());
}

TEST_F(PopupManagerTest, DeclinedPopupsAreSkippedForGood) {
    struct Case {
        int showHelp;
        int showReview;
        int answer;
    };
    for (const Case c : {Case{0, 1, 2}, Case{1, 0, 1}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.showHelp << " " << c.showReview);
        // Without the file the profile is new again, so the first answer is 3 whatever the
        // previous case stored.
        QFile::remove(iniPath());
        ASSERT_EQ(3, manager()->nextPopupType());
        manager()->setShowHelpAgain(c.showHelp != 0);
        manager()->setShowReviewAgain(c.showReview != 0);
        // With one popup declined the other comes every time, with no gaps: declining help gives
        // 2, 2, 2, 2. With both declined the answer is 0.
        EXPECT_EQ(std::vector<int>(4, c.answer), answers(4));
        // Nothing due: nothing written, the last type stays the rate popup.
        EXPECT_EQ(c.answer == 0 ? 2 : c.answer, stored("LastPopupType").toInt());
    }
}

TEST_F(PopupManagerTest, UnknownLastTypeGivesNothingAndStays) {
    // FirstLaunch is cleared first, since a new profile would answer 3 before the last type
    // mattered.
    store("FirstLaunch", 0);
    store("LastPopupType", 7);
    EXPECT_EQ(std::vector<int>(4, 0), answers(4));
    EXPECT_EQ(7, stored("LastPopupType").toInt());
    // The missing key shows that the default was not written to the file either.
    EXPECT_FALSE(stored("ShowHelpAgain").isValid());
    // Until the key changes.
    store("LastPopupType", 2);
    EXPECT_EQ(1, manager()->nextPopupType());
}

// The opener's answer is passed back by openTutorial(), and a failed attempt still reaches the
// opener, so three pages are recorded.
TEST_F(PopupManagerTest, PagesOpenThroughTheBrowser) {
    EXPECT_TRUE(manager()->openTutorial());
    manager()->openPrivacyPolicy();
    m_browserWorks = false;
    EXPECT_FALSE(manager()->openTutorial());
    EXPECT_EQ((QStringList{QString::fromLatin1(tarvo::links::kTutorialPage),
                      QString::fromLatin1(tarvo::links::kPrivacyPolicyPage),
                      QString::fromLatin1(tarvo::links::kTutorialPage)}),
            m_opened);
}

TEST_F(PopupManagerTest, StoreReview) {
    // This platform has no store-review library.
    EXPECT_FALSE(manager()->showStoreReview("tarvo"));
    EXPECT_FALSE(stored("ShowReviewAgain").isValid());

    struct Case {
        bool loads;
        bool hasEntry;
        unsigned char answer;
        bool result;
        bool called;
    };
    // The steps are load, find the entry, call it, unload. With {true, false} the library is
    // loaded and unloaded once, nothing is called and the flag stays 1. With {true, true, 0} the
    // entry is called and refuses: the result is false, yet the flag drops to 0.
    for (const Case c : {Case{false, true, 1, false, false}, Case{true, false, 1, false, false},
                 Case{true, true, 1, true, true}, Case{true, true, 0, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.loads << c.hasEntry << int(c.answer));
        // Assigned in place, so s_pRecord goes on pointing to it while the counts start from zero.
        m_record = FakeStoreReviewLibrary::Record();
        // Puts the flag back to 1, as an earlier row may have left it at 0.
        manager()->setShowReviewAgain(true);
        FakeStoreReviewLibrary::s_answer = c.answer;
        manager()->setStoreReviewLibrary(
                std::make_unique<FakeStoreReviewLibrary>(c.loads, c.hasEntry));
        EXPECT_EQ(c.result, manager()->showStoreReview("tarvo"));
        EXPECT_EQ(1, m_record.loads);
        // A loaded library is unloaded again, entry or not.
        EXPECT_EQ(c.loads ? 1 : 0, m_record.unloads);
        EXPECT_EQ(c.called ? std::vector<std::string>{"tarvo"} : std::vector<std::string>(),
                m_record.productIds);
        // Asked once the store's dialog has been shown, whatever it answered.
        EXPECT_EQ(c.called ? 0 : 1, stored("ShowReviewAgain").toInt());
    }
}

TEST_F(PopupManagerTest, WelcomePopup) {
    // Made with new because the attribute below lets Qt delete the popup when it closes; an object
    // on the stack would be destroyed twice.
    auto* pPopup = new HelpWelcome(nullptr);
    pPopup->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_EQ(QStringLiteral("HelpWelcome"), pPopup->objectName());
    EXPECT_EQ(QStringLiteral("Quickstart Guide"), pPopup->windowTitle());
    EXPECT_EQ(QSize(890, 552), pPopup->size());
    EXPECT_FALSE(pPopup->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(pPopup->windowFlags() & Qt::WindowCloseButtonHint);
    auto* pYes = pPopup->findChild<QPushButton*>(QStringLiteral("YesButton"));
    auto* pLater = pPopup->findChild<QPushButton*>(QStringLiteral("LaterButton"));
    auto* pCheck = pPopup->findChild<QCheckBox*>(QStringLiteral("checkShow"));
    ASSERT_TRUE(pYes && pLater && pCheck);
    EXPECT_EQ(QStringLiteral("Yes"), pYes->text());
    EXPECT_EQ(QStringLiteral("Later"), pLater->text());
    EXPECT_TRUE(pCheck->text().isEmpty());
    EXPECT_FALSE(pYes->isDefault() || pLater->isDefault());

    // The box alone stores the choice at once; clearing it takes it back.
    pCheck->setChecked(true);
    EXPECT_EQ(0, stored("ShowHelpAgain").toInt());
    pCheck->setChecked(false);
    EXPECT_EQ(1, stored("ShowHelpAgain").toInt());
    EXPECT_TRUE(m_opened.isEmpty());

    // Becomes null once the popup is deleted, which makes the deletion visible without touching
    // the freed object.
    QPointer<HelpWelcome> pGuard(pPopup);
    pPopup->show();
    pCheck->setChecked(true);
    pYes->click();
    EXPECT_EQ(QStringList{QString::fromLatin1(tarvo::links::kTutorialPage)}, m_opened);
    EXPECT_EQ(0, stored("ShowHelpAgain").toInt());
    // Closing merely posts the deletion, and no event loop runs in the test, so the posted event
    // is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pGuard.isNull());
}

TEST_F(PopupManagerTest, WelcomePopupLater) {
    for (const bool checked : {false, true}) {
        // Restores the flag, so that the value read after the click belongs to this round.
        manager()->setShowHelpAgain(true);
        HelpWelcome popup(nullptr);
        popup.show();
        popup.findChild<QCheckBox*>(QStringLiteral("checkShow"))->setChecked(checked);
        popup.findChild<QPushButton*>(QStringLiteral("LaterButton"))->click();
        EXPECT_FALSE(popup.isVisible());
        // The box means "do not show again", so the stored value is its opposite: checked gives 0.
        EXPECT_EQ(checked ? 0 : 1, stored("ShowHelpAgain").toInt());
    }
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(PopupManagerTest, RatePopup) {
    // Declared before the popups, so they are destroyed first and take themselves off the parent,
    // which would otherwise delete them as its children.
    QWidget parent;
    {
        RateUS popup(&parent, RateUS::kNormal);
        EXPECT_EQ(QStringLiteral("RateUS"), popup.objectName());
        EXPECT_EQ(QStringLiteral("Rate US"), popup.windowTitle());
        EXPECT_EQ(QSize(800, 448), popup.size());
        EXPECT_EQ(&parent, popup.parentWidget());
        EXPECT_EQ(0, popup.mode());
        EXPECT_FALSE(popup.windowFlags() & Qt::WindowContextHelpButtonHint);
        auto* pRate = popup.findChild<QPushButton*>(QStringLiteral("RateButton"));
        auto* pSkip = popup.findChild<QPushButton*>(QStringLiteral("NotButton"));
        auto* pCheck = popup.findChild<QCheckBox*>(QStringLiteral("checkShowBox"));
        ASSERT_TRUE(pRate && pSkip && pCheck);
        EXPECT_EQ(QStringLiteral("Rate Now"), pRate->text());
        EXPECT_EQ(QStringLiteral("Skip"), pSkip->text());
        EXPECT_EQ(QStringLiteral("Don't show this again"), pCheck->text());
        EXPECT_EQ(15, pRate->font().pointSize());
        EXPECT_EQ(QStringLiteral("Arial"), pSkip->font().family());
        // The normal form opens nothing by itself.
        EXPECT_TRUE(m_opened.isEmpty());

        pCheck->setChecked(true);
        EXPECT_EQ(0, stored("ShowReviewAgain").toInt());
        pCheck->setChecked(false);
        EXPECT_EQ(1, stored("ShowReviewAgain").toInt());

        popup.show();
        pSkip->click();
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(1, stored("ShowReviewAgain").toInt());
    }
    {
        // The first-launch form opens the tutorial as it is made.
        RateUS popup(&parent, RateUS::kFirstLaunch);
        EXPECT_EQ(1, popup.mode());
        // The normal form above opened no page, so the list holds exactly the one opened by this
        // constructor.
        EXPECT_EQ(QStringList{QString::fromLatin1(tarvo::links::kTutorialPage)}, m_opened);
        // Rating asks the store and, with the box checked, stores the choice.
        manager()->setStoreReviewLibrary(std::make_unique<FakeStoreReviewLibrary>(true, true));
        popup.show();
        popup.findChild<QPushButton*>(QStringLiteral("RateButton"))->click();
        // The store is asked once, with the product id that the popup itself supplies.
        EXPECT_EQ(std::vector<std::string>{RateUS::kStoreProductId}, m_record.productIds);
        EXPECT_FALSE(popup.isVisible());
    }
}

TEST_F(PopupManagerTest, RatePopupCancelOpensTheTutorial) {
    RateUS popup(nullptr, RateUS::kNormal);
    popup.show();
    popup.findChild<QCheckBox*>(QStringLiteral("checkShowBox"))->setChecked(true);
    // Checking the box has already stored 0. The flag is set back to 1 so that the 0 expected
    // below can come from nothing but CancelButton() reading the box again.
    manager()->setShowReviewAgain(true);
    popup.CancelButton();
    EXPECT_EQ(QStringList{QString::fromLatin1(tarvo::links::kTutorialPage)}, m_opened);
    EXPECT_EQ(0, stored("ShowReviewAgain").toInt());
    EXPECT_FALSE(popup.isVisible());
}

// Lets a test name the licence file to show; a dialog made with just a parent uses its own.
class AboutMeDialogOn : public AboutMeDialog {
  public:
    explicit AboutMeDialogOn(const QString& path)
            : AboutMeDialog(nullptr, path) {
    }
};

TEST(AboutMeDialogTest, ShowsTheLicence) {
    AboutMeDialog dialog(nullptr);
    auto* pBrowser = dialog.findChild<QTextBrowser*>(QStringLiteral("textBrowser"));
    ASSERT_NE(nullptr, pBrowser);
    QFile licence(QStringLiteral(":/gplv2.txt"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    const QByteArray bytes = licence.readAll();
    // The repository's own licence.
    QFile repository(QStringLiteral("LICENSE"));
    // The name is relative, so the test must be run from the folder that holds the LICENSE file.
    ASSERT_TRUE(repository.open(QIODevice::ReadOnly));
    EXPECT_EQ(repository.readAll(), bytes);
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("Version 2, June 1991")));
    // Comparing the whole text, not a part, shows that the browser displays it as plain text and
    // drops nothing.
    EXPECT_EQ(text, pBrowser->toPlainText());

    // OK closes the box.
    dialog.show();
    auto* pBox = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(nullptr, pBox);
    pBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(dialog.isVisible());
}

// A licence that cannot be read does not stop the dialog from being made: the text area shows an
// error and the page where a copy can be found.
TEST(AboutMeDialogTest, MissingLicenceSaysWhereToFindIt) {
    AboutMeDialogOn dialog(QStringLiteral(":/no-such-licence.txt"));
    auto* pBrowser = dialog.findChild<QTextBrowser*>(QStringLiteral("textBrowser"));
    ASSERT_NE(nullptr, pBrowser);
    EXPECT_EQ(QStringLiteral("Error! File could not be read.\n\n\t\tGo to: ") +
                    QString::fromLatin1(tarvo::links::kLicenceCopy),
            pBrowser->toPlainText());
}

} // namespace
