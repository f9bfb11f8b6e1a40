#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// The standard tooltip texts that a skin names by id ("TooltipId"), built
// and translated once by the constructor and only read afterwards. GUI
// thread.
class Tooltips : public QObject {
    Q_OBJECT
  public:
    Tooltips();

    // The entry's lines, each followed by the separator; empty for an id
    // that is not in the table (ids compare case-sensitively).
    QString tooltipForId(const QString& id) const;
    static QString tooltipSeparator();

  private:
    // The id's list of lines, created empty for a new id.
    QStringList& add(const QString& id);
    void addStandardTooltips();

    QHash<QString, QStringList> m_tooltips;
};
