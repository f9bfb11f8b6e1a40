#pragma once

#include <QMap>
#include <QString>

class QWidget;

// The widgets a skin defines once under a name, so that containers
// anywhere in the skin can show that same widget. The widgets are not
// owned. GUI thread.
class SingletonMap {
  public:
    // A name already in the map is refused with a warning; the first
    // widget stays.
    void insertSingleton(const QString& name, QWidget* pWidget);
    // Null for an unknown name.
    QWidget* getSingletonWidget(const QString& name) const;

  private:
    QMap<QString, QWidget*> m_singletons;
};
