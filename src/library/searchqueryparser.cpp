/*
 * Turns the text of a search into a tree of query nodes whose root requires all its children to
 * match. The constructor fills the keyword lists, the map from keywords to columns and the
 * matchers built from those lists; parsing only reads them. parseQuery splits the text at spaces,
 * and parseTokens takes the pieces from the front of the list, choosing a node by the first
 * matcher that fits. getTextArgument works on the same list, so an argument can use up several
 * pieces or put a remainder back.
 */
#include "library/searchqueryparser.h"

#include "library/andnode.h"
#include "library/cratefilternode.h"
#include "library/durationfilternode.h"
#include "library/keyfilternode.h"
#include "library/notnode.h"
#include "library/numericfilternode.h"
#include "library/ornode.h"
#include "library/sqlnode.h"
#include "library/textfilternode.h"
#include "library/trackcollection.h"
#include "track/keyutils.h"

namespace {

const QString kCrateField = QStringLiteral("crate");
const QString kKeyField = QStringLiteral("key");
const QString kDurationField = QStringLiteral("duration");
const QString kDateAddedField = QStringLiteral("datetime_added");

// Keywords are case-sensitive: "Artist:x" is a bare word.
QRegularExpression makeMatcher(const QString& pattern, const QStringList& keywords) {
    // With the keywords year and bpm, "~(%1)" becomes "~(year|bpm)". Anchoring makes the pattern
    // cover the whole token, so "artist" without a colon stays a bare word. The dot has to match
    // line breaks too, because the query is split at spaces only and a token can contain one.
    return QRegularExpression(
            QRegularExpression::anchoredPattern(pattern.arg(keywords.join(QLatin1Char('|')))),
            QRegularExpression::DotMatchesEverythingOption);
}

} // anonymous namespace

// The keyword lists have to be complete before the matchers at the end are built, as their text is
// copied into the patterns. A new keyword needs an entry in one list and, unless parseTokens
// treats it specially, its columns in m_fieldToSqlColumns.
SearchQueryParser::SearchQueryParser(TrackCollection* pTrackCollection)
        : m_pTrackCollection(pTrackCollection) {
    m_textFilters << "artist"
                  << "album_artist"
                  << "album"
                  << "title"
                  << "genre"
                  << "composer"
                  << "grouping"
                  << "comment"
                  << "location"
                  << kCrateField;
    m_numericFilters << "year"
                     << "track"
                     << "bpm"
                     << "played"
                     << "rating"
                     << "bitrate";
    m_specialFilters << kKeyField
                     << kDurationField
                     << "added"
                     << "dateadded"
                     << "datetime_added"
                     << "date_added";
    // Crates are searched through a CrateFilterNode and have no entry in the column map, so
    // parseTokens keeps this name out of the columns for bare words.
    m_ignoredColumns << kCrateField;

    m_allFilters.append(m_textFilters);
    m_allFilters.append(m_numericFilters);
    m_allFilters.append(m_specialFilters);

    m_fieldToSqlColumns["artist"] << "artist"
                                  << "album_artist";
    m_fieldToSqlColumns["album_artist"] << "album_artist";
    m_fieldToSqlColumns["album"] << "album";
    m_fieldToSqlColumns["title"] << "title";
    m_fieldToSqlColumns["genre"] << "genre";
    m_fieldToSqlColumns["composer"] << "composer";
    m_fieldToSqlColumns["grouping"] << "grouping";
    m_fieldToSqlColumns["comment"] << "comment";
    m_fieldToSqlColumns["year"] << "year";
    m_fieldToSqlColumns["track"] << "tracknumber";
    m_fieldToSqlColumns["bpm"] << "bpm";
    m_fieldToSqlColumns["bitrate"] << "bitrate";
    m_fieldToSqlColumns["duration"] << "duration";
    m_fieldToSqlColumns["key"] << "key";
    m_fieldToSqlColumns["key_id"] << "key_id";
    m_fieldToSqlColumns["played"] << "timesplayed";
    m_fieldToSqlColumns["rating"] << "rating";
    m_fieldToSqlColumns["location"] << "location";
    // The other spellings of this field have no entry of their own: parseTokens replaces them with
    // this name before the lookup.
    m_fieldToSqlColumns["datetime_added"] << "datetime_added";

    m_fuzzyMatcher = makeMatcher(QStringLiteral("~(%1)"), m_allFilters);
    m_textFilterMatcher = makeMatcher(QStringLiteral("-?(%1):(.*)"), m_textFilters);
    m_numericFilterMatcher = makeMatcher(QStringLiteral("-?(%1):(.*)"), m_numericFilters);
    m_specialFilterMatcher = makeMatcher(QStringLiteral("[~-]?(%1):(.*)"), m_specialFilters);
}

SearchQueryParser::~SearchQueryParser() = default;

// An empty query without a filter gives a root with no children, not null. The extra filter is
// handed over unparsed and is joined with the search terms as one more condition.
std::unique_ptr<QueryNode> SearchQueryParser::parseQuery(const QString& query,
        const QStringList& searchColumns,
        const QString& extraFilter) const {
    auto pQuery = std::make_unique<AndNode>();
    if (!extraFilter.isEmpty()) {
        pQuery->addNode(std::make_unique<SqlNode>(extraFilter));
    }
    if (!query.isEmpty()) {
        // No SQL literal can carry a NUL: the text ends there.
        QString text = query;
        text.remove(QChar(QChar::Null));
        // Empty pieces are kept on purpose: parseTokens skips them between terms, but inside
        // quotes they restore repeated spaces when the phrase is joined again.
        parseTokens(text.split(QLatin1Char(' ')), searchColumns, pQuery.get());
    }
    return pQuery;
}

// Returns the argument that begins with the given text and removes the tokens it uses from the
// list. When nothing follows the colon, the next token is the argument, so "artist: foo" reads
// like "artist:foo".
QString SearchQueryParser::getTextArgument(QString argument, QStringList* pTokens) const {
    argument = argument.trimmed();
    if (argument.isEmpty() && !pTokens->isEmpty()) {
        argument = pTokens->takeFirst();
    }
    if (argument.startsWith(QLatin1Char('"'))) {
        argument.remove(0, 1);
        int searchFrom = 0;
        int quote = argument.indexOf(QLatin1Char('"'));
        // For title:"big sky"live the argument starts as big and the next token is sky"live.
        // Joined they give big sky"live with the quote at index 7, so the phrase is big sky and
        // live goes back to the list as a token of its own.
        while (quote < 0 && !pTokens->isEmpty()) {
            // The text so far holds no quote, so the next search can start at the newly added
            // part.
            searchFrom = argument.size();
            argument += QLatin1Char(' ') + pTokens->takeFirst();
            quote = argument.indexOf(QLatin1Char('"'), searchFrom);
        }
        // Without a closing quote the phrase takes the rest of the query.
        if (quote >= 0) {
            const QString rest = argument.mid(quote + 1).trimmed();
            if (!rest.isEmpty()) {
                pTokens->prepend(rest);
            }
            argument.truncate(quote);
        }
    }
    return argument;
}

void SearchQueryParser::parseTokens(
        QStringList tokens, QStringList searchColumns, AndNode* pQuery) const {
    QStringList bareWordColumns;
    for (const QString& column : qAsConst(searchColumns)) {
        if (!m_ignoredColumns.contains(column)) {
            bareWordColumns.append(column);
        }
    }
    const QSqlDatabase database = m_pTrackCollection->database();
    const CrateStorage* pCrates = &m_pTrackCollection->crates();

    while (!tokens.isEmpty()) {
        QString token = tokens.takeFirst().trimmed();
        if (token.isEmpty()) {
            continue;
        }
        // Only remembered here; the finished node is wrapped at the end of the loop. The special
        // filters accept "-" or "~" but not both, so "-~key:x" is read as a bare word.
        const bool negate = token.startsWith(QLatin1Char('-'));
        std::unique_ptr<QueryNode> pNode;

        QRegularExpressionMatch match;
        // Has to be tested on its own: without a colon, "~bpm" fits none of the filter matchers
        // and would be searched for as text.
        if (m_fuzzyMatcher.match(token).hasMatch()) {
            // "~" and a keyword alone ask for nothing.
            continue;
        } else if ((match = m_textFilterMatcher.match(token)).hasMatch()) {
            const QString field = match.captured(1);
            const QString argument = getTextArgument(match.captured(2), &tokens);
            // A keyword with no argument, such as "artist:" at the end of the query, adds no
            // condition.
            if (!argument.isEmpty()) {
                if (field == kCrateField) {
                    pNode = std::make_unique<CrateFilterNode>(pCrates, argument);
                } else {
                    pNode = std::make_unique<TextFilterNode>(
                            database, m_fieldToSqlColumns.value(field), argument);
                }
            }
        } else if ((match = m_numericFilterMatcher.match(token)).hasMatch()) {
            const QString field = match.captured(1);
            // Trimmed once more because a quoted argument keeps its inner spaces: bpm:" 120 "
            // arrives as 120 with a space on each side. The text filters above keep such spaces as
            // part of the phrase.
            const QString argument = getTextArgument(match.captured(2), &tokens).trimmed();
            if (!argument.isEmpty()) {
                pNode = std::make_unique<NumericFilterNode>(
                        m_fieldToSqlColumns.value(field), argument);
            }
        } else if ((match = m_specialFilterMatcher.match(token)).hasMatch()) {
            const bool fuzzy = token.startsWith(QLatin1Char('~'));
            QString field = match.captured(1);
            const QString argument = getTextArgument(match.captured(2), &tokens).trimmed();
            if (!argument.isEmpty()) {
                if (field == kKeyField) {
                    const KeyUtils::ChromaticKey key = KeyUtils::guessKeyFromText(argument);
                    // Text that is not recognized as a key is still searched for as plain text in
                    // the key column, and "~" then has no effect.
                    if (key == tarvo::track::io::key::INVALID) {
                        pNode = std::make_unique<TextFilterNode>(
                                database, m_fieldToSqlColumns.value(field), argument);
                    } else {
                        pNode = std::make_unique<KeyFilterNode>(key, fuzzy);
                    }
                } else if (field == kDurationField) {
                    pNode = std::make_unique<DurationFilterNode>(
                            m_fieldToSqlColumns.value(field), argument);
                } else {
                    // The spellings of the date added.
                    field = kDateAddedField;
                    pNode = std::make_unique<TextFilterNode>(
                            database, m_fieldToSqlColumns.value(field), argument);
                }
            }
        } else {
            // The sign must not become part of the searched text: "-live" looks for "live" and
            // negates the result. A lone "-" leaves nothing and adds no node.
            if (negate) {
                token.remove(0, 1);
            }
            if (!token.isEmpty()) {
                const QString argument = getTextArgument(token, &tokens);
                auto pTextNode = std::make_unique<TextFilterNode>(
                        database, bareWordColumns, argument);
                // This asks searchColumns because the crate name was dropped from bareWordColumns.
                // A word then matches a track through either its crates or its text columns.
                if (searchColumns.contains(kCrateField)) {
                    auto pOrNode = std::make_unique<OrNode>();
                    pOrNode->addNode(std::make_unique<CrateFilterNode>(pCrates, argument));
                    pOrNode->addNode(std::move(pTextNode));
                    pNode = std::move(pOrNode);
                } else {
                    pNode = std::move(pTextNode);
                }
            }
        }

        if (pNode) {
            // Wrapping the whole node negates both alternatives of a bare word together: "-live"
            // leaves out a track that matches by crate or by text.
            if (negate) {
                pNode = std::make_unique<NotNode>(std::move(pNode));
            }
            pQuery->addNode(std::move(pNode));
        }
    }
}
