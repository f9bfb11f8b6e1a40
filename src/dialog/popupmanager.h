#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

// The outside library that shows the application store's review dialog.
// This platform has none: the default layer loads nothing. Tests put in
// their own. GUI thread.
class StoreReviewLibrary {
  public:
    // The library's entry: takes an 8-bit, zero-terminated product id and
    // returns one byte.
    typedef unsigned char (*ReviewEntry)(const char* productId);

    virtual ~StoreReviewLibrary() = default;
    // Whether the library could be loaded.
    virtual bool load() = 0;
    // The named entry of the loaded library; null when it has none.
    virtual ReviewEntry resolve(const char* name) = 0;
    virtual void unload() = 0;
};

// Decides which start-up popup is due, keeps the user's choices in the
// popup settings (an INI file in the user's configuration folder, opened
// afresh for every operation) and opens the tutorial, the privacy policy
// and the store's review dialog. Process-wide, created on first use and
// never destroyed; holds no state of its own but its two outside services.
// GUI thread.
class PopupManager {
  public:
    // Popup types answered by nextPopupType().
    enum PopupType {
        kNone = 0,
        kWelcome = 1,
        kRate = 2,
        kFirstLaunch = 3,
    };

    // Opens a web address in the desktop's browser; answers whether the
    // browser could be asked.
    using UrlOpener = std::function<bool(const QUrl&)>;

    static PopupManager* instance();

    // Decides the next popup and records it.
    int nextPopupType();
    void setShowHelpAgain(bool show);
    void setShowReviewAgain(bool show);
    bool openTutorial();
    void openPrivacyPolicy();
    // Shows the store's review dialog through the store-review library;
    // false when the library or its entry is missing.
    bool showStoreReview(const char* productId);

    // Replace the outside services (tests); each returns the previous one.
    // A null opener restores the desktop's, a null library the default.
    UrlOpener setUrlOpener(UrlOpener opener);
    std::unique_ptr<StoreReviewLibrary> setStoreReviewLibrary(
            std::unique_ptr<StoreReviewLibrary> pLibrary);

    // The settings' organisation and application names.
    static const QString kOrganization;
    static const QString kApplication;

  private:
    PopupManager();

    UrlOpener m_urlOpener;
    std::unique_ptr<StoreReviewLibrary> m_pStoreReview;
};
