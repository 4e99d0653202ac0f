// The clinical lexicon the diagnosis lookup searches: codes of the diagnosis coding systems
// with their categories, and concepts mapped to a diagnosis code. Every entry's words (its
// text and its code) are kept in a word table keyed by word, so that a search finds the
// entries of each word of the search text by a range of that key (a prefix), in any order
// and case, without reading every entry.
#pragma once

#include "server/core/store.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn::srv {

inline constexpr const char *kSnomedCt = "SNOMED CT";

// The lexicon's tables, a schema step of their own (core/store.cpp runs the steps in order).
const char *lexiconSchema();

struct LexiconEntry
{
    qint64 id = 0;
    QString system; // "ICD-10-CM", "ICD-9-CM", "SNOMED CT"
    QString code;
    QString text;
    bool category = false; // its members are fetched when it is expanded
    QString parentCode; // the category (or broader concept) it belongs to; empty for none
    QString targetCode; // concepts: the diagnosis code mapped to them
};

// The words of a search text or of an entry: upper case, split at every character that is
// neither a letter nor a digit, except a "." inside a word (codes such as "I48.91").
QStringList lexiconWords(const QString &text);

// At most this many words in one search text: a longer text is refused rather than run.
inline constexpr int kMaxSearchWords = 10;

class LexiconStore
{
public:
    explicit LexiconStore(Store &store)
        : m_db(store.db())
    { }

    // Adds an entry with its words; the caller holds the write transaction. Returns its id.
    qint64 add(const LexiconEntry &entry);
    bool isEmpty();

    std::optional<LexiconEntry> entry(qint64 id);
    std::optional<LexiconEntry> entryByCode(const QString &system, const QString &code);
    // The direct members of a category (or the narrower concepts of a concept), by code.
    QList<LexiconEntry> members(const QString &system, const QString &code);

    // The ids of the entries that have, for every word of the text, a word beginning with
    // it. Empty for a text without words.
    QSet<qint64> matching(const QStringList &words);
    // The matching entries of one coding system, in code order.
    QList<LexiconEntry> matchingIn(const QString &system, const QStringList &words);

private:
    LexiconEntry read(Statement &st);
    Database &m_db;
};

} // namespace cvn::srv
