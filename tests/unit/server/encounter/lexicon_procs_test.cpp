// The lexicon procedures over the demo's training lexicon: words in any order, prefixes,
// case; categories folded into one expandable line and their members on expansion; the
// concept search with its broader concepts; the code of an entry; clear errors.
#include "server/core/demofile.h"
#include "server/encounter/lexicondemo.h"
#include "server/encounter/lexiconstore.h"
#include "tests/unit/server/procedure_rig.h"

#include <QFile>

namespace cvn::srv::test {
namespace {

using test::piece;

// Searches the demo lexicon through the registry and compares whole columns of the answer:
// pieces() takes the same caret-separated piece from each line. What one search returns feeds the
// next call, since the number in piece 1 goes to the code lookup and the code of a "+" line is
// searched again to list its members. Two tests go beneath the procedures, straight to the word
// splitter and to the file loader. The loader test also looks in the store to see that a refused
// file left nothing.
QStringList pieces(const QStringList &lines, int n)
{
    // Blank pieces are kept, so item i of the result belongs to line i of the answer.
    QStringList out;
    for (const QString &l : lines)
        out.append(piece(l, n));
    return out;
}

// The helpers fix what the tests do not vary: the clinician's session and the date 3261222, which
// is 22 December 2026.
class LexiconProcs : public ProcedureRig
{
protected:
    QStringList icd10(const QString &text)
    {
        return lines(clinician, QStringLiteral("QXWLEX GETI10DX"),
                     {text, QStringLiteral("3261222")});
    }
    QStringList lex(const QString &text, const char *app, const char *extend)
    {
        // The order is text, application, date, extend flag and a last value that stays "1" here.
        // The malformed calls further down spell out the same five.
        return lines(clinician, QStringLiteral("QXWDSN4 LEX"),
                     {text, QString::fromLatin1(app), QStringLiteral("3261222"),
                      QString::fromLatin1(extend), QStringLiteral("1")});
    }
};

TEST(LexiconWords, SplitsAtPunctuationKeepsCodesAndFoldsCase)
{
    // A dot inside a code is kept but one at the end is dropped, so "I48.91" stays whole and
    // "I48." becomes "I48". Text with nothing but punctuation gives no words, and a repeated word
    // counts once whatever its case.
    const struct
    {
        const char *text;
        QStringList words;
    } cases[] = {
        {"atrial fib", {QStringLiteral("ATRIAL"), QStringLiteral("FIB")}},
        {"Long term (current) use",
         {QStringLiteral("LONG"), QStringLiteral("TERM"), QStringLiteral("CURRENT"),
          QStringLiteral("USE")}},
        {"long-term", {QStringLiteral("LONG"), QStringLiteral("TERM")}},
        {"I48.91", {QStringLiteral("I48.91")}},
        {"I48.", {QStringLiteral("I48")}},
        {"...  ,", {}},
        {"fib FIB Fib", {QStringLiteral("FIB")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lexiconWords(QString::fromLatin1(c.text)), c.words) << c.text;
}

TEST_F(LexiconProcs, WordsInAnyOrderAsPrefixesAnyCase)
{
    // "Paroxysmal atrial fibrillation" is I48.0; its category does not hold "paroxysmal".
    for (const char *text : {"paroxysmal atrial fib", "FIB PAROX", "Atr Paroxysmal"}) {
        const QStringList found = icd10(QString::fromLatin1(text));
        EXPECT_TRUE(pieces(found, 4).contains(QStringLiteral("I48.0"))) << text;
        // This search answers from ICD-10-CM alone, although the lexicon also holds ICD-9-CM codes
        // and SNOMED CT concepts with the same words.
        for (const QString &l : found)
            EXPECT_EQ(piece(l, 3), QStringLiteral("ICD-10-CM")) << l.toStdString();
    }
    // All words must match, so one unknown word empties the result. That is still answered with
    // one line, whose first piece is -1.
    EXPECT_EQ(icd10(QStringLiteral("fibrillation zzzz")),
              QStringList {QStringLiteral("-1^No matches found.")});
    // A word must begin a word of the text: "trial" is no prefix of "atrial".
    EXPECT_FALSE(
        pieces(icd10(QStringLiteral("trial fibrillation")), 4).contains(QStringLiteral("I48")));
}

TEST_F(LexiconProcs, CategoryFoldsItsMembersAndExpandsToThem)
{
    const QStringList found = icd10(QStringLiteral("atrial fib"));
    // Several members hold both words too, but their category does as well and stands for them in
    // one line. The earlier search for "paroxysmal" has to show I48.0 itself, because the category
    // lacks that word.
    ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
    EXPECT_EQ(found.first(),
              QStringLiteral("+^Atrial fibrillation and flutter^ICD-10-CM^I48^^^^^"));
    // Searching for the category's own code lists its direct members instead of the category. They
    // come in order of text, which is why I48.4, "Atypical", is ahead of I48.0.
    const QStringList members = icd10(QStringLiteral("I48"));
    EXPECT_EQ(
        pieces(members, 4),
        (QStringList {QStringLiteral("I48.4"), QStringLiteral("I48.2"), QStringLiteral("I48.0"),
                      QStringLiteral("I48.1"), QStringLiteral("I48.3"), QStringLiteral("I48.9")}))
        << "by text: Atypical, Chronic, Paroxysmal, Persistent, Typical, Unspecified";
    EXPECT_EQ(pieces(members, 2).first(), QStringLiteral("Atypical atrial flutter"));
    // Members that are categories expand again; leaves carry their number in pieces 1 and 9.
    for (const QString &m : members) {
        if (piece(m, 1) == u"+") {
            // A category line has "+" where a leaf has its number, so the only way further down is
            // to search for the code in piece 4.
            EXPECT_FALSE(icd10(piece(m, 4)).isEmpty());
            continue;
        }
        EXPECT_GT(piece(m, 1).toLongLong(), 0) << m.toStdString();
        EXPECT_EQ(piece(m, 1), piece(m, 9));
    }
    // The next level down, asked for in lower case: I48.9 is itself a category and holds two
    // leaves.
    EXPECT_EQ(pieces(icd10(QStringLiteral("i48.9")), 4),
              (QStringList {QStringLiteral("I48.91"), QStringLiteral("I48.92")}));
    // A leaf's code is a word like any other.
    EXPECT_EQ(pieces(icd10(QStringLiteral("I48.91")), 4), QStringList {QStringLiteral("I48.91")});
}

TEST_F(LexiconProcs, FrequencyCountsEveryMatchingEntry)
{
    const auto freq = [this](const QString &t) {
        // value(0) gives an empty string if there is no answer line, so the comparison fails
        // without reading past the end.
        return lines(clinician, QStringLiteral("QXWLEX GETFREQ"), {t}).value(0);
    };
    // Nothing is folded in the count and all coding systems take part: 10 + 1 + 5 = 16, whereas
    // the ICD-10-CM search for the same condition shows one line.
    EXPECT_EQ(freq(QStringLiteral("atrial fibrillation")).toInt(), 10 + 1 + 5)
        << "ICD-10-CM entries holding both words (I48, I48.0, I48.1, I48.11, I48.19, I48.2, "
           "I48.20, I48.21, I48.9, I48.91), 427.31, and five concepts";
    EXPECT_EQ(freq(QStringLiteral("qqqq")), QStringLiteral("0"));
    // Blank text is an error, unlike a word that is merely unknown, which counts as 0.
    const Outcome empty = call(QStringLiteral("QXWLEX GETFREQ"), {QStringLiteral("  ")});
    EXPECT_FALSE(empty.ok);
}

TEST_F(LexiconProcs, ConceptSearchNestsNarrowerConceptsByPosition)
{
    const QStringList found = lex(QStringLiteral("atrial fibrillation"), "ICD", "0");
    ASSERT_EQ(found.size(), 5) << found.join(u'\n').toStdString();
    // Depth first by text: the broad concept, its three narrower ones beneath it (parent
    // at position 2), then "Atrial fibrillation and flutter" ... order by text.
    EXPECT_EQ(pieces(found, 2),
              (QStringList {QStringLiteral("Atrial fibrillation"),
                            QStringLiteral("Paroxysmal atrial fibrillation"),
                            QStringLiteral("Permanent atrial fibrillation"),
                            QStringLiteral("Persistent atrial fibrillation"),
                            QStringLiteral("Atrial fibrillation and flutter")}));
    EXPECT_EQ(pieces(found, 8),
              (QStringList {QString(), QStringLiteral("1"), QStringLiteral("1"),
                            QStringLiteral("1"), QString()}));
    for (const QString &l : found) {
        EXPECT_EQ(piece(l, 3), QStringLiteral("SNOMED CT"));
        // Each concept carries the diagnosis code it maps to, here the same ICD-9-CM code for all
        // five.
        EXPECT_EQ(piece(l, 6), QStringLiteral("427.31"));
    }
    // Extended: directly in ICD-9-CM.
    EXPECT_EQ(lex(QStringLiteral("atrial fibrillation"), "ICD", "1"),
              QStringList {piece(lex(QStringLiteral("427.31"), "ICD", "1").first(), 1)
                           + QStringLiteral("^Atrial fibrillation^ICD-9-CM^427.31^^^^^")
                           + piece(lex(QStringLiteral("427.31"), "ICD", "1").first(), 1)});
    EXPECT_EQ(pieces(lex(QStringLiteral("fibrillation"), "HRTV", "0"), 3).first(),
              QStringLiteral("SNOMED CT"));
    // The same word finds nothing under this application, so the application decides which entries
    // are searched.
    EXPECT_EQ(piece(lex(QStringLiteral("fibrillation"), "CHP", "0").first(), 1),
              QStringLiteral("-1"));
}

TEST_F(LexiconProcs, EntryCodeIsTheDiagnosisCode)
{
    const QString concept = lex(QStringLiteral("paroxysmal atrial"), "ICD", "0").first();
    const QString leaf = icd10(QStringLiteral("paroxysmal atrial")).first();
    // Returns the whole outcome instead of its lines, because the last two calls are expected to
    // fail.
    const auto code = [this](const QString &n, const char *app) {
        return call(QStringLiteral("QXWDSN LEXCODE"),
                    {n, QString::fromLatin1(app), QStringLiteral("3261222")});
    };
    EXPECT_EQ(code(piece(leaf, 1), "ICD").lines,
              QStringList {QStringLiteral("I48.0^Paroxysmal atrial fibrillation^ICD-10-CM")});
    // A concept answers with the diagnosis code it maps to, not with its own SNOMED CT number; the
    // leaf above answers with its own code.
    EXPECT_EQ(piece(code(piece(concept, 1), "ICD").lines.value(0), 1), QStringLiteral("427.31"));
    EXPECT_FALSE(code(QStringLiteral("999999"), "ICD").ok);
    EXPECT_FALSE(code(QStringLiteral("abc"), "ICD").ok);
}

TEST_F(LexiconProcs, MalformedCallsGetClearErrors)
{
    // Each row has one fault. The letters a to k make eleven words, one over the limit, and an
    // empty application is refused just like an unknown one.
    const struct
    {
        const char *procedure;
        QStringList params;
        const char *says;
    } cases[] = {
        {"QXWDSN4 LEX",
         {QStringLiteral("fib"), QStringLiteral("XYZ"), QStringLiteral("3261222"),
          QStringLiteral("0"), QStringLiteral("1")},
         "Unknown lexicon application"},
        {"QXWDSN4 LEX",
         {QStringLiteral("fib"), QStringLiteral("ICD"), QStringLiteral("3261222"),
          QStringLiteral("2"), QStringLiteral("1")},
         "extend flag"},
        {"QXWDSN4 LEX",
         {QStringLiteral("fib"), QStringLiteral("ICD"), QStringLiteral("today"),
          QStringLiteral("0"), QStringLiteral("1")},
         "is not a number"},
        {"QXWLEX GETI10DX", {QString(), QStringLiteral("3261222")}, "Enter a term"},
        {"QXWLEX GETI10DX",
         {QStringLiteral("a b c d e f g h i j k"), QStringLiteral("3261222")},
         "more than 10 words"},
        {"QXWDSN LEXCODE",
         {QStringLiteral("1"), QString(), QStringLiteral("3261222")},
         "Unknown lexicon application"},
    };
    for (const auto &c : cases) {
        const Outcome o = call(QString::fromLatin1(c.procedure), c.params);
        EXPECT_FALSE(o.ok) << c.procedure << " " << c.params.join(u'|').toStdString();
        EXPECT_TRUE(o.error.contains(QString::fromLatin1(c.says))) << o.error.toStdString();
    }
    // -1, as the program sends for an encounter date that is no server date, is a number.
    EXPECT_TRUE(
        call(QStringLiteral("QXWLEX GETI10DX"), {QStringLiteral("fib"), QStringLiteral("-1")}).ok);
}

// A bad line keeps nothing of the file.
TEST_F(LexiconProcs, LexiconFileWithABadLineLoadsNothing)
{
    // The fields are kind, system, code, text, category and diagnosis code, with "-" for none. A
    // member may only name a category from an earlier line, and the diagnosis code is required for
    // a concept and forbidden for a code.
    const struct
    {
        const char *line;
        const char *says;
    } cases[] = {
        {"code\tICD-10-CM\tX01.1\tMember before its category\tX01\t-", "not an earlier category"},
        {"code\tICD-11\tX01\tUnknown system\t-\t-", "unknown coding system"},
        {"concept\tSNOMED CT\t9\tNo target\t-\t-", "needs the diagnosis code"},
        {"code\tSNOMED CT\t9\tA code among concepts\t-\t1", "only they"},
        {"term\tICD-10-CM\tX01\tUnknown kind\t-\t-", "unknown kind"},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad-lexicon.tsv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A valid category goes first, so there is something that could be kept by mistake when
        // the second line is refused.
        f.write("category\tICD-10-CM\tX00\tFirst\t-\t-\n");
        f.write(c.line);
        f.write("\n");
        f.close();
        QString error;
        EXPECT_FALSE(loadLexiconDemoData(*store, path, error)) << c.line;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.says))) << error.toStdString();
        LexiconStore lexicon(*store);
        // X00 came from the valid first line. Its absence shows that the file is loaded as a whole
        // or not at all.
        EXPECT_FALSE(lexicon.entryByCode(QStringLiteral("ICD-10-CM"), QStringLiteral("X00")));
    }
}

} // namespace
} // namespace cvn::srv::test
