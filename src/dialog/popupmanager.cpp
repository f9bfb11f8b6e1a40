/*
 * Decides which popup comes next, remembers the user's choices and opens web pages or the store's
 * review dialog. The state lives in an INI file of the user, read and written through a
 * short-lived PopupSettings object, so the choices outlast the program. Web pages go through a
 * replaceable opener and reviews through a replaceable library object; the setters for both hand
 * back the previous one so that a caller can restore it.
 */
#include "dialog/popupmanager.h"

#include <QDesktopServices>
#include <QSettings>
#include <utility>

#include "util/logger.h"
#include "util/projectlinks.h"

namespace {

const tarvo::Logger kLogger("PopupManager");

const QString kGroup = QStringLiteral("Popup");
const QString kFirstLaunchKey = QStringLiteral("FirstLaunch");
const QString kLastPopupTypeKey = QStringLiteral("LastPopupType");
const QString kShowHelpAgainKey = QStringLiteral("ShowHelpAgain");
const QString kShowReviewAgainKey = QStringLiteral("ShowReviewAgain");

// The name by which the platform knows the store-review library.
const char kStoreReviewLibraryName[] = "Vestrel.dll";

// No store-review library exists on this platform. Loading one by its
// bare name would run whatever a planted search path supplies, so the
// layer does not try.
class AbsentStoreReviewLibrary : public StoreReviewLibrary {
  public:
    // Returning false makes showStoreReview() stop before it asks for an entry.
    bool load() override {
        kLogger.info() << "The store-review library" << kStoreReviewLibraryName
                       << "does not exist on this platform";
        return false;
    }
    ReviewEntry resolve(const char*) override {
        return nullptr;
    }
    void unload() override {
    }
};

bool openWithDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

// The popup settings, opened afresh for each operation.
class PopupSettings {
  public:
    PopupSettings()
            : m_settings(QSettings::IniFormat, QSettings::UserScope,
                      PopupManager::kOrganization, PopupManager::kApplication) {
        m_settings.beginGroup(kGroup);
    }
    int value(const QString& key, int defaultValue) {
        // Stored text that is not a number reads as 0, which the show-again keys take as "no"; the
        // default applies just to a missing key.
        return m_settings.value(key, defaultValue).toInt();
    }
    void setValue(const QString& key, int value) {
        m_settings.setValue(key, value);
    }

  private:
    QSettings m_settings;
};

} // namespace

// These two names determine where the settings are stored. Changing one would leave the saved
// choices behind and bring back the first launch.
const QString PopupManager::kOrganization = QStringLiteral("korlinLab");
const QString PopupManager::kApplication = QStringLiteral("SundraTarvo");

PopupManager::PopupManager()
        : m_urlOpener(openWithDesktop),
          m_pStoreReview(std::make_unique<AbsentStoreReviewLibrary>()) {
}

PopupManager* PopupManager::instance() {
    // Created on the first call and not deleted, so it remains usable while other static objects
    // are destroyed at exit.
    static PopupManager* const pInstance = new PopupManager();
    return pInstance;
}

// A call that returns a popup also records it as shown, so call this once per popup and not just
// to look ahead.
int PopupManager::nextPopupType() {
    PopupSettings settings;
    const int lastType = settings.value(kLastPopupTypeKey, kRate);
    const int firstLaunch = settings.value(kFirstLaunchKey, 1);
    const bool showHelp = settings.value(kShowHelpAgainKey, 1) != 0;
    const bool showReview = settings.value(kShowReviewAgainKey, 1) != 0;

    if (firstLaunch != 0) {
        settings.setValue(kFirstLaunchKey, 0);
        // Recording kRate makes kWelcome the first candidate at the next call.
        settings.setValue(kLastPopupTypeKey, kRate);
        return kFirstLaunch;
    }
    // The popups alternate; one declined for good is skipped.
    int first;
    bool showFirst;
    int second;
    bool showSecond;
    if (lastType == kWelcome) {
        first = kRate;
        showFirst = showReview;
        second = kWelcome;
        showSecond = showHelp;
    } else if (lastType == kRate) {
        first = kWelcome;
        showFirst = showHelp;
        second = kRate;
        showSecond = showReview;
    } else {
        // A stored type outside the two alternating ones shows nothing and leaves the settings as
        // they are.
        return kNone;
    }
    if (showFirst) {
        settings.setValue(kLastPopupTypeKey, first);
        return first;
    }
    // The second candidate is the type shown last time. After kWelcome with reviews declined,
    // kRate is skipped and kWelcome comes again.
    if (showSecond) {
        settings.setValue(kLastPopupTypeKey, second);
        return second;
    }
    return kNone;
}

void PopupManager::setShowHelpAgain(bool show) {
    // The temporary is destroyed at the end of the statement, and the QSettings in it then writes
    // the change to the file.
    PopupSettings().setValue(kShowHelpAgainKey, show ? 1 : 0);
}

void PopupManager::setShowReviewAgain(bool show) {
    PopupSettings().setValue(kShowReviewAgainKey, show ? 1 : 0);
}

bool PopupManager::openTutorial() {
    return m_urlOpener(QUrl(QString::fromLatin1(tarvo::links::kTutorialPage)));
}

void PopupManager::openPrivacyPolicy() {
    m_urlOpener(QUrl(QString::fromLatin1(tarvo::links::kPrivacyPolicyPage)));
}

bool PopupManager::showStoreReview(const char* productId) {
    if (!m_pStoreReview->load()) {
        return false;
    }
    bool result = false;
    if (const StoreReviewLibrary::ReviewEntry pEntry =
                    m_pStoreReview->resolve("ShowReviewDialog")) {
        // The entry's code belongs to the loaded library, so the call must be finished before
        // unload() below.
        result = pEntry(productId) != 0;
        // Stored whatever the entry answers: once the dialog has been requested, the review popup
        // is not offered again. A failed load or a missing entry leaves the setting alone.
        setShowReviewAgain(false);
    } else {
        kLogger.warning() << "The store-review library has no entry ShowReviewDialog";
    }
    m_pStoreReview->unload();
    return result;
}

PopupManager::UrlOpener PopupManager::setUrlOpener(UrlOpener opener) {
    UrlOpener previous = std::move(m_urlOpener);
    // An empty opener brings back the desktop one, so m_urlOpener can be called without a check.
    m_urlOpener = opener ? std::move(opener) : UrlOpener(openWithDesktop);
    return previous;
}

std::unique_ptr<StoreReviewLibrary> PopupManager::setStoreReviewLibrary(
        std::unique_ptr<StoreReviewLibrary> pLibrary) {
    std::unique_ptr<StoreReviewLibrary> pPrevious = std::move(m_pStoreReview);
    // Null restores the stand-by object that cannot load, which keeps m_pStoreReview non-null for
    // showStoreReview().
    m_pStoreReview = pLibrary ? std::move(pLibrary)
                              : std::make_unique<AbsentStoreReviewLibrary>();
    return pPrevious;
}
