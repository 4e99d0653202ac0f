// The rules of the diagnosis lookup that need no window: the lexicon applications and
// their texts, the search call and its status texts, the entry lines and where each
// entry goes in the tree, the text match of the node lookup, the result string and the
// dialog's width.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace cvn {

// Lexicon application numbers.
inline constexpr int kLexDiagnosis = 12;
inline constexpr int kLexProcedure = 13;
inline constexpr int kLexProblemList = 14;

// More matches than this are not listed: the user is asked to refine the search.
inline constexpr int kMaxLexMatches = 5000;

// The texts of an application. caption and searchLabel are empty when the application
// keeps the dialog's own; code is empty for a number that is none of the three.
struct LexAppTexts
{
    QString code;
    QString caption;
    QString searchLabel;
};
LexAppTexts lexAppTexts(int app);

// "10D^ICD-10-CM" or "ICD^ICD-9-CM"; its second piece is the coding system's name.
QString icdVersion(bool icd10Active);
QString diagnosisSystemName(bool icd10Active);

// The name of the kind of search, as the status line says it.
QString lexSearchLabel(int app, bool extend, bool icd10Active);
QString lexSearchingStatus(const QString &label);
// N matches found. (or ... found by L Search. for an extended search); also for 0.
QString lexMatchStatus(int matches, bool extend, const QString &label);
inline constexpr const char *kLexEmptySearchText =
    "Enter a term to search for, then click \"SEARCH\"";
QString lexTooManyText(const QString &searchText, int matches);

// The text read as a decimal number with "." or the workstation's decimal separator.
bool isLexNumber(const QString &text, QChar decimalSeparator);

// The procedure and parameters of a search.
struct LexCall
{
    QString procedure;
    QStringList parameters;
};
LexCall lexSearchCall(int app, bool extend, bool icd10Active, const QString &searchText,
                      const QString &dateText);
LexCall lexFrequencyCall(const QString &searchText);
LexCall lexCodeCall(const QString &vuid, int app, const QString &dateText);
// The first line of "QXWLEX GETFREQ" as a number (0 when it is none).
int lexFrequency(const QStringList &lines);
// The result says nothing matched: no lines, or "-1" as the first piece of the first.
bool lexNoMatches(const QStringList &lines);

// One node of the tree: an entry line's fields (Part of the node class of the tree grid).
struct LexEntry
{
    QString vuid;
    QString text; // also the description
    QString codeSys;
    QString code;
    QString targetCode;
    QString codeIen;
    QString parentIndex; // piece 8 - 1 as text, or the placeholder's sibling index
    bool placeholder = false;

    bool isCategory() const { return vuid == u"+"; }
};
LexEntry lexEntryOfLine(const QString &line);
// The "Searching..." child of a category that is the siblingIndex-th of its level.
LexEntry lexPlaceholder(int siblingIndex);

// The entries of a result in the order they are made, each with the index (into the same
// list) of its parent, -1 for a top-level entry. A line's piece 8 names its parent by the
// 1-based position in the depth-first order of the tree made so far, placeholders
// counted; a position that names no entry places the line at the top level.
struct PlacedEntry
{
    LexEntry entry;
    int parent = -1;
};
std::vector<PlacedEntry> placeLexEntries(const QStringList &lines);
// The members of an expanded category: every line a child of it, each category with its
// placeholder (whose sibling index is the expanded category's own).
std::vector<PlacedEntry> memberLexEntries(const QStringList &lines, int categorySiblingIndex);

// The node lookup's comparison: value and the part of the node text before its first
// " *", case ignored.
bool lexTextMatches(const QString &nodeText, const QString &value);

// The lookup's result for an accepted entry; lexCode asks "QXWDSN LEXCODE" for the code
// when the entry carries none or is no diagnosis.
QString lexResultString(int app, const LexEntry &entry, const std::function<QString()> &lexCode);

// The width the dialog wants for entries whose widest text is widestText pixels.
inline constexpr int kLexMinWidth = 640;
int lexWantedWidth(int widestText);
// The client width for V: V limited to the main window's width (mainWidth <= 0: no main
// window), plus the list panel's margins and the frame's border.
int lexClientWidth(int value, int mainWidth, int margins, int border);

} // namespace cvn
