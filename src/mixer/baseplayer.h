#pragma once

#include <QObject>
#include <QString>

// A named object of the mixer with its control group, "[Channel1]" for
// example.
class BasePlayer : public QObject {
    Q_OBJECT
  public:
    BasePlayer(QObject* pParent, const QString& group);
    ~BasePlayer() override = default;

    const QString& getGroup() const {
        return m_group;
    }

  private:
    const QString m_group;
};
