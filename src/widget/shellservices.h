#pragma once

#include <QtGlobal>

class QDialog;
class QString;
class QWidget;

// What the main menu bar asks of the application shell: the product's
// About box and the popup manager's privacy-policy and store-review pages.
// The shell implements it and hands it to the menu bar; without one those
// menu entries do nothing but log. GUI thread.
class ShellServices {
  public:
    virtual ~ShellServices() = default;

    // A new About box with the parent; the caller shows it.
    virtual QDialog* createAboutMeDialog(QWidget* pParent) = 0;
    virtual void openPrivacyPolicy() = 0;
    // The review library's answer; 0 when it or its entry is missing.
    virtual quint8 showStoreReview(const QString& storeIdentifier) = 0;
};
