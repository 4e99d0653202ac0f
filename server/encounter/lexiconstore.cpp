/*
 * Keeps the lexicon entries and an index of their words, and answers searches from that index.
 * add() splits an entry's text and code with lexiconWords, and a search has to split its text the
 * same way, because words are compared exactly as stored. matching() turns each search word into a
 * key range and intersects the entry ids; matchingIn() then loads those entries and keeps one
 * coding system.
 */
#include "server/encounter/lexiconstore.h"

#include <algorithm>

namespace cvn::srv {

// The word table is WITHOUT ROWID with (word, entry) as its key: a prefix search is one
// range of that key. Entries are found by code within a system and by their category.
const char *lexiconSchema()
{
    // parent_code is plain text, not a foreign key, so the database does not check that the parent
    // exists. The index on entry_id lets a cascading delete find an entry's words, which the
    // primary key, led by word, cannot do.
    return R"sql(
CREATE TABLE lexicon_entries (
    id INTEGER PRIMARY KEY,
    system TEXT NOT NULL CHECK (system IN ('ICD-10-CM', 'ICD-9-CM', 'SNOMED CT')),
    code TEXT NOT NULL CHECK (code <> ''),
    text TEXT NOT NULL CHECK (text <> ''),
    category INTEGER NOT NULL DEFAULT 0 CHECK (category IN (0, 1)),
    parent_code TEXT NOT NULL DEFAULT '',
    target_code TEXT NOT NULL DEFAULT '',
    UNIQUE (system, code));
CREATE INDEX lexicon_entries_parent ON lexicon_entries(system, parent_code);
CREATE TABLE lexicon_words (
    word TEXT NOT NULL,
    entry_id INTEGER NOT NULL REFERENCES lexicon_entries(id) ON DELETE CASCADE,
    PRIMARY KEY (word, entry_id)) WITHOUT ROWID;
CREATE INDEX lexicon_words_entry ON lexicon_words(entry_id);
)sql";
}

// Returns the distinct words in upper case, in order of first appearance: "Type 2 diabetes,
// E11.9." gives TYPE, 2, DIABETES, E11.9. Changing these rules would put new searches out of step
// with words already stored.
QStringList lexiconWords(const QString &text)
{
    QStringList words;
    QString word;
    const auto flush = [&]() {
        // A period is accepted while a word is being built, so one that ends a sentence is still
        // attached here and has to go.
        while (word.endsWith(u'.'))
            word.chop(1);
        if (!word.isEmpty() && !words.contains(word))
            words.append(word);
        word.clear();
    };
    for (const QChar c : text.toUpper()) {
        // Periods count only inside a word, which keeps codes such as E11.9 whole; a leading one
        // is dropped.
        if (c.isLetterOrNumber() || (c == u'.' && !word.isEmpty()))
            word.append(c);
        else
            flush();
    }
    // The last word has no separator after it and would otherwise be lost.
    flush();
    return words;
}

namespace {

// The first text after every text that begins with prefix, in the word table's order
// (SQLite's binary collation: UTF-8 bytes, which is code point order).
QString afterPrefix(const QString &prefix)
{
    // Raises the last character by one: for E11 the end is E12, and the range from E11 up to but
    // not including E12 holds E11, E11.9 and E119. The prefix must not be empty.
    QString end = prefix;
    end[end.size() - 1] = QChar(end.back().unicode() + 1);
    return end;
}

} // namespace

// Expects the seven columns in the order that entry(), entryByCode() and members() select them.
LexiconEntry LexiconStore::read(Statement &st)
{
    LexiconEntry e;
    e.id = st.integer(0);
    e.system = st.text(1);
    e.code = st.text(2);
    e.text = st.text(3);
    e.category = st.integer(4) != 0;
    e.parentCode = st.text(5);
    e.targetCode = st.text(6);
    return e;
}

// Stores the entry and its words and returns the new id; the id in e is ignored. It opens no
// transaction, so a caller that wants entry and words kept together has to hold one.
qint64 LexiconStore::add(const LexiconEntry &e)
{
    Statement st(m_db,
                 "INSERT INTO lexicon_entries(system, code, text, category, parent_code, "
                 "target_code) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    st.bind(1, e.system).bind(2, e.code).bind(3, e.text).bind(4, e.category ? 1 : 0);
    st.bind(5, e.parentCode).bind(6, e.targetCode).run();
    const qint64 id = m_db.lastInsertId();
    QStringList words = lexiconWords(e.text);
    // Code words are indexed too, so that a code can be searched like text. Words already present
    // are skipped because (word, entry_id) is the primary key and a repeat would fail.
    for (const QString &w : lexiconWords(e.code))
        if (!words.contains(w))
            words.append(w);
    for (const QString &w : std::as_const(words)) {
        Statement ins(m_db, "INSERT INTO lexicon_words(word, entry_id) VALUES (?1, ?2)");
        ins.bind(1, w).bind(2, id).run();
    }
    return id;
}

bool LexiconStore::isEmpty()
{
    Statement st(m_db, "SELECT 1 FROM lexicon_entries LIMIT 1");
    return !st.next();
}

std::optional<LexiconEntry> LexiconStore::entry(qint64 id)
{
    Statement st(m_db,
                 "SELECT id, system, code, text, category, parent_code, target_code "
                 "FROM lexicon_entries WHERE id = ?1");
    st.bind(1, id);
    if (!st.next())
        return std::nullopt;
    return read(st);
}

// The UNIQUE constraint on system and code means there is at most one row. The comparison is
// exact, including case.
std::optional<LexiconEntry> LexiconStore::entryByCode(const QString &system, const QString &code)
{
    Statement st(m_db,
                 "SELECT id, system, code, text, category, parent_code, target_code "
                 "FROM lexicon_entries WHERE system = ?1 AND code = ?2");
    st.bind(1, system).bind(2, code);
    if (!st.next())
        return std::nullopt;
    return read(st);
}

// Direct members only; those of a nested category need a call of their own.
QList<LexiconEntry> LexiconStore::members(const QString &system, const QString &code)
{
    Statement st(m_db,
                 "SELECT id, system, code, text, category, parent_code, target_code "
                 "FROM lexicon_entries WHERE system = ?1 AND parent_code = ?2 "
                 "ORDER BY code");
    st.bind(1, system).bind(2, code);
    QList<LexiconEntry> out;
    while (st.next())
        out.append(read(st));
    return out;
}

// An entry matches when every search word is the beginning of at least one of its words, so DIAB
// TYPE finds an entry with TYPE and DIABETES.
QSet<qint64> LexiconStore::matching(const QStringList &words)
{
    // The entries of each word, smallest set first, so that the intersection shrinks fast.
    QList<QSet<qint64>> perWord;
    for (const QString &w : words) {
        // afterPrefix changes the last character and so cannot take an empty word.
        if (w.isEmpty())
            continue;
        // A set, because several words of one entry can share the prefix and would give its id
        // more than once.
        QSet<qint64> ids;
        Statement st(m_db, "SELECT entry_id FROM lexicon_words WHERE word >= ?1 AND word < ?2");
        st.bind(1, w).bind(2, afterPrefix(w));
        while (st.next())
            ids.insert(st.integer(0));
        // One word without a hit already empties the intersection, so the remaining queries are
        // skipped.
        if (ids.isEmpty())
            return {};
        perWord.append(std::move(ids));
    }
    // With no usable word the answer is nothing, not the whole lexicon; takeFirst below also needs
    // an element.
    if (perWord.isEmpty())
        return {};
    std::sort(perWord.begin(), perWord.end(),
              [](const QSet<qint64> &a, const QSet<qint64> &b) { return a.size() < b.size(); });
    QSet<qint64> out = perWord.takeFirst();
    for (const QSet<qint64> &s : std::as_const(perWord))
        out.intersect(s);
    return out;
}

QList<LexiconEntry> LexiconStore::matchingIn(const QString &system, const QStringList &words)
{
    QList<LexiconEntry> out;
    for (const qint64 id : matching(words)) {
        // The word index knows nothing of coding systems, so each hit is loaded by id and filtered
        // here.
        std::optional<LexiconEntry> e = entry(id);
        if (e && e->system == system)
            out.append(*e);
    }
    // A QSet has no defined order. Codes are unique within a system, so sorting by code gives the
    // same result each time.
    std::sort(out.begin(), out.end(),
              [](const LexiconEntry &a, const LexiconEntry &b) { return a.code < b.code; });
    return out;
}

} // namespace cvn::srv
