#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include "util/errordialoghandler.h"

// The request for one box. Owned by the requester until it is passed to
// requestErrorDialog, then by the handler.
class ErrorDialogProperties final {
  public:
    // Texts longer than these are cut: the title and the text at the
    // first, the info text (which may list files) and the details at the
    // second.
    static constexpr int kBoxTextLength = 1000;
    static constexpr int kBoxDetailsLength = 4000;

    // Sets the text, and the key as well while the key is still empty.
    void setText(const QString& text);
    // Appends " - " and the title to the product name.
    void setTitle(const QString& title);
    // Stores the type and sets the matching icon.
    void setType(ErrorDialogHandler::DialogType type);
    void addButton(QMessageBox::StandardButton button) {
        m_buttons.append(button);
    }
    // Texts longer than a box shows (kBoxTextLength, kBoxDetailsLength for
    // the details and the key) are cut, with a mark.
    void setKey(const QString& key);
    void setInfoText(const QString& text);
    void setDetails(const QString& text);
    void setModal(bool modal) {
        m_modal = modal;
    }
    void setShouldQuit(bool shouldQuit) {
        m_shouldQuit = shouldQuit;
    }
    void setDefaultButton(QMessageBox::StandardButton button) {
        m_defaultButton = button;
    }
    void setEscapeButton(QMessageBox::StandardButton button) {
        m_escapeButton = button;
    }

    const QString& getTitle() const {
        return m_title;
    }
    const QString& getKey() const {
        return m_key;
    }
    const QString& getText() const {
        return m_text;
    }
    const QString& getInfoText() const {
        return m_infoText;
    }
    const QString& getDetails() const {
        return m_details;
    }
    ErrorDialogHandler::DialogType getType() const {
        return m_type;
    }
    QMessageBox::Icon getIcon() const {
        return m_icon;
    }
    bool getShouldQuit() const {
        return m_shouldQuit;
    }

  private:
    friend class ErrorDialogHandler;
    ErrorDialogProperties();

    QString m_title;
    QString m_key;
    QString m_text;
    QString m_infoText;
    QString m_details;
    bool m_modal;
    bool m_shouldQuit;
    ErrorDialogHandler::DialogType m_type;
    QMessageBox::Icon m_icon;
    QList<QMessageBox::StandardButton> m_buttons;
    QMessageBox::StandardButton m_defaultButton;
    QMessageBox::StandardButton m_escapeButton;
};
