/*
 * Turns an application number, search text and date into server calls, and turns the
 * caret-delimited lines that come back into tree entries, status texts and a result string.
 * lexEntryOfLine splits a line; placeLexEntries then hangs it in a tree kept by PlacementTree,
 * while memberLexEntries lists the children of one expanded category. Both add a placeholder under
 * each category, and placeLexEntries counts those when it resolves later parents, so lines must be
 * handled in the order received.
 */
#include "encounter/lexrules.h"

#include "common/pieces.h"

#include <algorithm>

namespace cvn {

LexAppTexts lexAppTexts(int app)
{
    switch (app) {
    case kLexDiagnosis:
        return {QStringLiteral("ICD"), QStringLiteral("Lookup Diagnosis"),
                QStringLiteral("Search for Diagnosis:")};
    case kLexProcedure:
        return {QStringLiteral("CHP"), QStringLiteral("Lookup Procedure"),
                QStringLiteral("Search for Procedure:")};
    case kLexProblemList:
        return {QStringLiteral("HRTV"), {}, {}};
    default:
        return {};
    }
}

QString icdVersion(bool icd10Active)
{
    return icd10Active ? QStringLiteral("10D^ICD-10-CM") : QStringLiteral("ICD^ICD-9-CM");
}

QString diagnosisSystemName(bool icd10Active)
{
    return Piece(icdVersion(icd10Active), u'^', 2);
}

// The problem list keeps the SNOMED label even when extend is set; only an extended diagnosis
// search names the ICD version, as in "ICD-10-CM Diagnoses".
QString lexSearchLabel(int app, bool extend, bool icd10Active)
{
    if (app == kLexDiagnosis || app == kLexProblemList) {
        if (app == kLexDiagnosis && extend)
            return diagnosisSystemName(icd10Active) + u" Diagnoses";
        return QStringLiteral("SNOMED CT Concepts");
    }
    if (app == kLexProcedure)
        return QStringLiteral("Current Procedural Terminology (CPT)");
    return QStringLiteral("Clinical Lexicon");
}

QString lexSearchingStatus(const QString &label)
{
    return u"Searching " + label + u"...";
}

QString lexMatchStatus(int matches, bool extend, const QString &label)
{
    return QString::number(matches) + u" matches found"
        + (extend ? u" by " + label + u" Search." : QStringLiteral("."));
}

QString lexTooManyText(const QString &searchText, int matches)
{
    return u"Your search '" + searchText + u"' matched " + QString::number(matches)
        + u" records, too many to display.\r\n\r\nSuggestions:\r\n    *   Refine your search by "
          u"adding more words\r\n    *   Try different keywords";
}

bool isLexNumber(const QString &text, QChar decimalSeparator)
{
    QString t = text;
    if (decimalSeparator != u'.')
        t.replace(decimalSeparator, u'.');
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

LexCall lexSearchCall(int app, bool extend, bool icd10Active, const QString &searchText,
                      const QString &dateText)
{
    // All three conditions are needed for the two-parameter call; an extended diagnosis search
    // under ICD-9 takes the general one, with "1" as its fourth parameter.
    if (app == kLexDiagnosis && extend && icd10Active)
        return {QStringLiteral("QXWLEX GETI10DX"), {searchText, dateText}};
    return {QStringLiteral("QXWDSN4 LEX"),
            {searchText, lexAppTexts(app).code, dateText,
             extend ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("1")}};
}

LexCall lexFrequencyCall(const QString &searchText)
{
    return {QStringLiteral("QXWLEX GETFREQ"), {searchText}};
}

LexCall lexCodeCall(const QString &vuid, int app, const QString &dateText)
{
    // The conversion drops blanks and leading zeros; an identifier that is no number, such as a
    // category's "+", is sent as "0".
    return {QStringLiteral("QXWDSN LEXCODE"),
            {QString::number(vuid.trimmed().toLongLong()), lexAppTexts(app).code, dateText}};
}

int lexFrequency(const QStringList &lines)
{
    // The whole trimmed line must be a number: "42" gives 42, "42^x" gives 0.
    return lines.isEmpty() ? 0 : lines.first().trimmed().toInt();
}

bool lexNoMatches(const QStringList &lines)
{
    return lines.isEmpty() || Piece(lines.first(), u'^', 1) == u"-1";
}

LexEntry lexEntryOfLine(const QString &line)
{
    LexEntry e;
    e.vuid = Piece(line, u'^', 1);
    e.text = Piece(line, u'^', 2);
    e.codeSys = Piece(line, u'^', 3);
    e.code = Piece(line, u'^', 4);
    e.targetCode = Piece(line, u'^', 6);
    const QString parent = Piece(line, u'^', 8);
    // Piece 8 becomes 0-based: "3" is stored as "2". A piece that is no number reads as 0 and is
    // stored as "-1", for which atPosition finds no entry, so the line lands at the top level.
    if (!parent.isEmpty())
        e.parentIndex = QString::number(parent.toInt() - 1);
    e.codeIen = e.codeSys == u"SNOMED CT" ? e.code : Piece(line, u'^', 9);
    return e;
}

LexEntry lexPlaceholder(int siblingIndex)
{
    LexEntry e;
    e.text = QStringLiteral("Searching...");
    e.codeSys = QStringLiteral("ICD-10-CM");
    e.parentIndex = QString::number(siblingIndex);
    e.placeholder = true;
    return e;
}

namespace {

// The tree made so far, for the depth-first positions of piece 8.
class PlacementTree
{
public:
    explicit PlacementTree(std::vector<PlacedEntry> &out)
        : m_out(out)
    { }

    // Adds the entry under parent (-1: top level) with its placeholder when it is a
    // category; returns its index.
    int add(LexEntry entry, int parent)
    {
        // Read before the move below, after which entry's vuid can no longer be relied on.
        const bool category = entry.isCategory();
        const int index = append(std::move(entry), parent);
        // The category has to be appended first, since siblingIndex looks it up in its level.
        if (category)
            append(lexPlaceholder(siblingIndex(index)), index);
        return index;
    }

    // The entry at a 0-based depth-first position, -1 when there is none.
    int atPosition(int position) const
    {
        if (position < 0 || position >= static_cast<int>(m_out.size()))
            return -1;
        // Positions and list indices drift apart: category A, its placeholder and B have indices
        // 0, 1 and 2. A child then added to A gets index 3 but position 2, and B moves to position
        // 3.
        int seen = 0;
        int found = -1;
        walk(m_roots, position, seen, found);
        return found;
    }

private:
    int append(LexEntry entry, int parent)
    {
        const int index = static_cast<int>(m_out.size());
        m_out.push_back({std::move(entry), parent});
        // m_children runs parallel to m_out, so leaves get an empty list too.
        m_children.emplace_back();
        (parent < 0 ? m_roots : m_children[static_cast<size_t>(parent)]).push_back(index);
        return index;
    }

    int siblingIndex(int index) const
    {
        const int parent = m_out[static_cast<size_t>(index)].parent;
        const std::vector<int> &level =
            parent < 0 ? m_roots : m_children[static_cast<size_t>(parent)];
        return static_cast<int>(std::find(level.begin(), level.end(), index) - level.begin());
    }

    bool walk(const std::vector<int> &level, int position, int &seen, int &found) const
    {
        for (const int i : level) {
            // seen is shared by the whole recursion and counts an entry before its children, which
            // makes the order depth first.
            if (seen++ == position) {
                found = i;
                return true;
            }
            if (walk(m_children[static_cast<size_t>(i)], position, seen, found))
                return true;
        }
        return false;
    }

    std::vector<PlacedEntry> &m_out;
    std::vector<int> m_roots;
    std::vector<std::vector<int>> m_children;
};

} // namespace

std::vector<PlacedEntry> placeLexEntries(const QStringList &lines)
{
    std::vector<PlacedEntry> out;
    // Only a starting size, as placeholders lengthen the list. Parents are kept as indices, so
    // they survive a reallocation.
    out.reserve(static_cast<size_t>(lines.size()));
    PlacementTree tree(out);
    for (const QString &line : lines) {
        LexEntry e = lexEntryOfLine(line);
        int parent = -1;
        if (!e.parentIndex.isEmpty()) {
            bool ok = false;
            const int position = e.parentIndex.toInt(&ok);
            parent = ok ? tree.atPosition(position) : -1;
        }
        tree.add(std::move(e), parent);
    }
    return out;
}

std::vector<PlacedEntry> memberLexEntries(const QStringList &lines, int categorySiblingIndex)
{
    std::vector<PlacedEntry> out;
    for (const QString &line : lines) {
        LexEntry e = lexEntryOfLine(line);
        const bool category = e.isCategory();
        out.push_back({std::move(e), -1});
        // The size is taken before the push, so minus one is the index of the category just added.
        if (category)
            out.push_back({lexPlaceholder(categorySiblingIndex), static_cast<int>(out.size()) - 1});
    }
    return out;
}

bool lexTextMatches(const QString &nodeText, const QString &value)
{
    // "Asthma *" compares as "Asthma". value is not cut, so a value holding " *" matches nothing.
    const qsizetype mark = nodeText.indexOf(QStringLiteral(" *"));
    const QString text = mark >= 0 ? nodeText.left(mark) : nodeText;
    return text.toUpper() == value.toUpper();
}

QString lexResultString(int app, const LexEntry &entry, const std::function<QString()> &lexCode)
{
    if ((app == kLexDiagnosis || app == kLexProblemList) && !entry.code.isEmpty()) {
        if (entry.codeSys.startsWith(u"ICD"))
            return entry.code + u'^' + entry.text + u'^' + entry.codeIen + u'^' + entry.codeSys;
        // The target code leads and the entry's own code goes into the text: target R51, text
        // Headache, code and codeIen 25064002 give "R51^Headache (SNOMED CT
        // 25064002)^25064002^SNOMED CT".
        if (entry.codeSys.startsWith(u"SNO"))
            return entry.targetCode + u'^' + entry.text + u" (SNOMED CT " + entry.code + u")^"
                + entry.codeIen + u'^' + entry.codeSys;
        return u'^' + entry.codeIen + u'^' + entry.codeSys;
    }
    // Calling an empty std::function would throw, so without lexCode the first piece stays empty.
    return (lexCode ? lexCode() : QString()) + u'^' + entry.text;
}

int lexWantedWidth(int widestText)
{
    // A text of 700 pixels asks for 730; one of 500 gets the minimum of 640.
    return std::max(widestText + 30, kLexMinWidth);
}

int lexClientWidth(int value, int mainWidth, int margins, int border)
{
    // The limit comes before the additions, so the result can exceed mainWidth: value 900,
    // mainWidth 800, margins 10 and border 4 give 814.
    const int limited = mainWidth > 0 ? std::min(value, mainWidth) : value;
    return limited + margins + border;
}

} // namespace cvn
