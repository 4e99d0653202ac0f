// The progress notes' texts without a widget: the start note and the clinic note composed
// from the record and the visit's entries, and the form of a note's text on its way to the
// server (the line filter and the document text parameter).
//
// Decisions kept here (and in docs/procedures-documents.md):
// - A composed piece that holds line breaks becomes several memo lines, as the memo counts
//   them (app/shell/memolines.h): a line break at its very end starts no further line.
// - The dosing table's header stands over its values: each day name and "Tot" end in the
//   column where the values' right-aligned texts end (the header once began three columns
//   further right, and the note is signed as it reads).
// - The HCT line is always written; its value and " on " + date only when known.
// - The line filter works on what the workstation's code page can carry: every character
//   above 255 (a surrogate pair counts as one character) becomes "?", as the code page's
//   characters 128 to 159 do.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>

namespace cvn {

// The dosing edits as they read (only when ckbTWD is checked is there a dosing block).
struct NoteDosing
{
    bool included = false; // ckbTWD
    QString pillStrength; // cboPS
    std::array<QString, 7> tablets; // edtCTSun .. edtCTSat
    std::array<QString, 7> mg; // edtCMSun .. edtCMSat
    QString totalTablets; // edtTotT
    QString totalMg; // edtTotM
};

// What composing reads from the record, the site parameters and the pages.
struct NoteInputs
{
    QString clinicName;
    bool clinicChanged = false;
    QString autoPrimaryIndicText;
    QString autoSecondaryIndicText;
    bool icd10Active = true;
    QString indicationText; // cbxIndic
    QString indicationCode; // edtICD9
    QString goalText; // cbxINRGoal
    bool includeRisks = false; // ckbIncludeRisksInNote
    QStringList risks; // memRisk
    QString startDate; // edtSDate
    QString inrText; // lblINRval
    QString hctText; // lblHCT
    QString hctDate; // lblHCTdate
    bool hgbInsteadOfHct = false;
    bool includeInstructions = false; // ckbCAInclInst or ckbMAInclInst
    QStringList letterInstructions; // LetterInstructions (items may hold line breaks)
    NoteDosing dosing;
    QString complicationsText; // items each ending in "^"
};

// The memo lines of the start note ("Inta&ke Note") and of the clinic note ("Inte&rim Note").
QStringList startNoteLines(const NoteInputs &in);
QStringList clinicNoteLines(const NoteInputs &in);

// The parts both notes share, for the table tests.
QString clinicSentenceName(const QString &clinicName); // name + " Clinic." unless it has "clinic"
QStringList dosingBlock(const NoteDosing &dosing);
QStringList complicationsBlock(const QString &complicationsText);

// A note line as it is sent: tabs expanded to the next multiple of 8, line breaks and
// no-break spaces as blanks, other control characters dropped, 128 to 159 and everything
// above 255 as "?", and trailing blanks as exactly one blank.
QString filteredNoteLine(const QString &line);

// The document text parameter: subscript "TEXT",k,0 (k from 1) with the filtered line k.
QList<QPair<QString, QString>> documentTextEntries(const QStringList &lines);

} // namespace cvn
