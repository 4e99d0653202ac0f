// FileVisit: Temp Save and Complete, without widgets. The checks and questions in their
// order, the lab orders, the encounter data, the team list, the new patient's entry, the
// heading (AddTop) and the visit itself ("QXKT1 COMPTEST"), then the pending note and the
// end of the program. The frame hands over what its controls hold (FileVisitForm) and fills
// the hooks (the cosigner, the note, the consults, the encounter dialog, AddTop).
//
// One sequence lives for the run: what it filed before a failed call is remembered, so a
// second press files the rest and never the orders or the encounter twice.
#pragma once

#include "app/shell/appmessage.h"
#include "app/visit/dosing.h"
#include "app/visit/laborders.h"
#include "encounter/dsndata.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

namespace cvn {

class VisitSession;

// The controls FileVisit reads, as they stand when the button is pressed.
struct FileVisitForm
{
    QDate nextApp; // dtpNextApp
    QTime apptTime; // dtpAppTime when shown; null otherwise
    bool plusDay = false; // ckbPlusDay
    bool inrOrder = false; // ckbINROrder
    bool cbcOrder = false; // ckbCBC
    VisitTypeChoice visitType; // the visit-type radio buttons and ckbNone
    bool discharged = false; // ckbDC
    bool complex = false; // rbComp
    bool siteChosen = true; // cbxSite not empty
    QString indicationCode; // edtICD9
    QString indicationText; // cbxIndic
    QString goalText; // cbxINRGoal
    QStringList comments; // memNCom's lines (memoLines)
    QString patientNotice; // edtPtNote
    QString labLocation, labPhone, labFax; // edtLoc, edtLPhone, edtLFax
    QString newInr; // edtNewInr
    QString newHct; // edtNewHCT
    QDate inrEntryDate; // dtpINR
    FiledDosing dosing; // TfraDosing::filedDosing()
    QString complicationItem; // complicationItem(); empty when nothing to file
    QStringList letterInstructions; // LetterInstructions: the printed letter's memo text
};

// How the service-connection questions ended (TfrmDSN: initialize, AskAny,
// showUntilAnswered).
enum class EncounterAnswer {
    Answered, // OK, or no question applied
    Cancelled,
    Failed, // initialize's server call failed (shown)
};

struct FileVisitHooks
{
    // CheckCosigner for orders (CosignPurpose 2): "1" when a provider signs the orders
    // (the dialog has then placed them through placeOrdersUnder), "0" otherwise.
    std::function<QString()> checkCosignerForOrders;
    // A progress note waits to be signed; signPendingNote signs it.
    std::function<bool()> notePending;
    std::function<void()> signPendingNote;
    // Pending consults were offered: the program stays open for them.
    std::function<bool()> consultsPending;
    // The service-connection questions for the encounter at this location.
    std::function<EncounterAnswer(const QString &encounterLocation)> askServiceConnection;
    // "QXKTX DSNSET" on the run's encounter record (fileEncounterData); throws on failure.
    std::function<void(const DSNSetValues &values)> fileEncounter;
    // TfrmCorvane::AddTop: the heading filed (NextDrawText set); false when its call
    // failed (shown).
    std::function<bool()> addTop;
    // The flowsheet entry lines held in memory are released.
    std::function<void()> releaseFlowsheetLines;
    // The page's acts: the draw date moved (a temp save), the INR date no tab stop.
    std::function<void(const QDate &)> setNextAppDate;
    std::function<void()> inrDateNoTabStop;
};

struct FileVisitOutcome
{
    enum class Focus { None, Site, Indication };
    bool filed = false; // "QXKT1 COMPTEST" succeeded
    bool endProgram = false;
    Focus focus = Focus::None; // where a refusal sends the user
};

class FileVisit
{
public:
    FileVisit(VisitSession &session, FileVisitHooks hooks);

    // "&Complete visit": always "SAVE" with the user's own encounter choice.
    FileVisitOutcome complete(const FileVisitForm &form);
    // "&Temp Save": "TEMPSAVE" with no encounter data. A stop puts SaveMode back to "SAVE",
    // so a later Complete files a finished entry.
    FileVisitOutcome tempSave(const FileVisitForm &form);

    // The orders under a provider (the cosigner dialog's OK for orders, or FileVisit
    // itself): each test once per run, INR first.
    void placeOrdersUnder(const QString &providerId, const FileVisitForm &form);

    // What this run has filed so far.
    struct Progress
    {
        bool inrOrdered = false; // answered: placed or refused
        bool cbcOrdered = false;
        bool ordersPlaced = false; // step 11 done
        bool encounterFiled = false;
        bool patientEntered = false;
        bool headingFiled = false;
        bool visitFiled = false;
        QStringList placed; // "INR", "CBC" as placed
    };
    const Progress &progress() const { return m_progress; }
    // The hooks, for the window to fill as the dialogs that serve them are created.
    FileVisitHooks &hooks() { return m_hooks; }

private:
    FileVisitOutcome run(const FileVisitForm &form);
    bool stopWith(const AppMessage &message);
    // A filing call failed (its error has been shown): say what was filed and what not.
    void tellWhatWasFiled(const FileVisitForm &form);

    VisitSession &m_session;
    FileVisitHooks m_hooks;
    Progress m_progress;
};

// The message after a failed call: what of the visit was filed and what was not.
AppMessage partlyFiledMessage(const QStringList &filed, const QStringList &notFiled);

} // namespace cvn
