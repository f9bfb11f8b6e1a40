#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QTimer>

#include "widget/wbasewidget.h"

class QDomNode;
class QEvent;
class QFocusEvent;
class QResizeEvent;
class QToolButton;
class SkinContext;

// The library's search field. Inactive it shows a grey hint; focused it is
// a plain text field that sends its text to the library once the user has
// paused typing for the debounce delay, or at once on Return. The library
// restores a view's search text into it without searching, or disables it
// for views that cannot be searched. Ctrl+F anywhere in the window focuses
// it (with several boxes in the window, each press the next). GUI thread.
class WSearchLineEdit : public QLineEdit, public WBaseWidget {
    Q_OBJECT
  public:
    static constexpr int kDefaultDebouncingTimeoutMillis = 300;
    static constexpr int kMinDebouncingTimeoutMillis = 100;
    static constexpr int kMaxDebouncingTimeoutMillis = 9999;

    explicit WSearchLineEdit(QWidget* pParent = nullptr);

    // Shared by every search box; clamped to 100..9999. A running delay
    // keeps its length, the next keystroke takes the new one.
    static void setDebouncingTimeoutMillis(int debouncingTimeoutMillis);
    static int debouncingTimeoutMillis();

    // Colours from "BgColor" and "FgColor".
    void setup(const QDomNode& node, const SkinContext& context);

    bool isActive() const {
        return m_state == State::Active;
    }
    // The clear button shown inside the field's right end.
    QToolButton* clearButton() const {
        return m_pClearButton;
    }

  signals:
    // A null text while the box is disabled or inactive.
    void search(const QString& text);

  public slots:
    // A null text disables the box; an empty one shows the hint.
    void restoreSearch(const QString& text);
    void disableSearch();

  protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    bool event(QEvent* pEvent) override;

  private slots:
    void setShortcutFocus();
    void updateText(const QString& text);
    void clearSearch();
    void triggerSearch();

  private:
    enum class State {
        Inactive = 0,
        Active = 1,
    };

    void setInactive();
    void setActive(const QString& text);
    QString effectiveSearchText() const;

    QToolButton* const m_pClearButton;
    QColor m_foregroundColor;
    QTimer m_debouncingTimer;
    State m_state;
};
