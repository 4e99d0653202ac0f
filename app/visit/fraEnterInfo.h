// The "Enter Information" page: the inner page control pcInfo with the outside-lab entry,
// the new flow sheet entry, complications (filled with the visit entry) and the hidden
// page shown once an entry is complete.
#pragma once

#include <QWidget>

class QLabel;
class QTabWidget;

namespace cvn {
class VisitSession;
}

class TfraEnterInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TfraEnterInfo(cvn::VisitSession &session, QWidget *parent = nullptr);

    // EntryComplete: "Flow Sheet Entry Complete!", a page without a tab of its own.
    enum class Page { OutsideLab, NewEntry, Complications, EntryComplete };
    void showPage(Page page);
    // The new entry's copies of the visit's INR, the note date and the weekly total, and
    // the page the visit starts on (the outside-lab page when an outside lab is set).
    void startEntry(const QString &outsideLabLocation);

private:
    void updateEntryCopies();

    cvn::VisitSession &m_session;
    QTabWidget *pcInfo = nullptr;
    QWidget *tsOLD = nullptr;
    QWidget *tsNewFSEntry = nullptr;
    QWidget *tsComplications = nullptr;
    QWidget *tsHidden = nullptr;
    QLabel *lblHidden = nullptr;

    // The last-INR and date copies of the new-entry page (set on activation).
    QLabel *lblNINRval = nullptr;
    QLabel *lblNidate = nullptr;
    QLabel *lblNdate = nullptr;
    QLabel *lblNTWDval = nullptr;
};
