#pragma once

#include <QMap>
#include <QRecursiveMutex>
#include <QStackedWidget>
#include <QString>

#include "widget/wbasewidget.h"

class LibraryView;

// The library pane: named pages, one shown at a time, each a LibraryView.
// Pages are owned by the stack. GUI thread; the recursive mutex guards the
// registry and page switches so that a page may call back in.
class WLibrary : public QStackedWidget, public WBaseWidget {
    Q_OBJECT
  public:
    explicit WLibrary(QWidget* pParent);

    // False for a name already taken or a widget that is no LibraryView.
    // The first page added becomes the shown one.
    bool registerView(QString name, QWidget* pView);

    // Null when no page is shown.
    LibraryView* getActiveView() const;

  public slots:
    void switchToView(const QString& name);
    void search(const QString& text);

  protected:
    bool event(QEvent* pEvent) override;

  private:
    mutable QRecursiveMutex m_mutex;
    QMap<QString, QWidget*> m_viewMap;
};
