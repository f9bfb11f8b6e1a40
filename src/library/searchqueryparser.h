#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>

class AndNode;
class QueryNode;
class TrackCollection;

// Turns a typed library search into a tree of query nodes: bare words and
// double-quoted phrases searched in the given columns, "-" negation,
// "keyword:argument" filters on text, numeric, duration, key, date-added
// and crate columns. The extra filter is SQL written by the program; user
// text reaches the SQL only escaped. Used on the thread of the collection's
// database connection, like the trees it builds.
class SearchQueryParser {
  public:
    explicit SearchQueryParser(TrackCollection* pTrackCollection);
    virtual ~SearchQueryParser();

    // Always an AndNode; it matches every track when the query holds no
    // condition.
    std::unique_ptr<QueryNode> parseQuery(const QString& query,
            const QStringList& searchColumns,
            const QString& extraFilter) const;

  private:
    void parseTokens(QStringList tokens, QStringList searchColumns, AndNode* pQuery) const;
    // The argument of a term; a lone colon takes the next token, a quoted
    // phrase the tokens up to its closing quote.
    QString getTextArgument(QString argument, QStringList* pTokens) const;

    TrackCollection* m_pTrackCollection;
    QStringList m_textFilters;
    QStringList m_numericFilters;
    QStringList m_specialFilters;
    QStringList m_ignoredColumns;
    QStringList m_allFilters;
    QHash<QString, QStringList> m_fieldToSqlColumns;

    QRegularExpression m_fuzzyMatcher;
    QRegularExpression m_textFilterMatcher;
    QRegularExpression m_numericFilterMatcher;
    QRegularExpression m_specialFilterMatcher;
};
