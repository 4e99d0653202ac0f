// The header's choices: the clinic, the primary indication and the INR goal range, and the
// checks made when the user leaves them.
#include "app/clinics.h"
#include "app/fCorvane.h"
#include "app/fraHeader.h"
#include "app/indications.h"
#include "app/inrgoal.h"
#include "app/mainwindowrules.h"
#include "common/workstation.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// A long text cut to the label's width; the whole text stays its tip and accessible name.
void showFitted(TQN508StaticText *label, const QString &text)
{
    // Elided for the label's present font and width, so the width must be final when this is
    // called. A text that fits is shown unchanged.
    label->setCaption(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    label->setToolTip(text);
    label->setAccessibleName(text);
}

} // namespace

// Connects the header after buildWindow has made it and before start-up fills it. Changes made by
// start-up therefore already reach the handlers, which return early while m_loading is set.
void TfrmCorvane::wireHeader()
{
    TfraHeader *h = pnlTop;
    connect(h->cbxSite, &TQXComboBox::change, this, &TfrmCorvane::cbxSiteChange);
    connect(h->cbxIndic, &TQXComboBox::change, this, &TfrmCorvane::cbxIndicChange);
    connect(h->cbxIndic, &TQXComboBox::enter, this, [h]() { h->cbxIndic->setListItemsOnly(true); });
    connect(h->cbxIndic, &TQXComboBox::click, this, &TfrmCorvane::leaveStayOnTop);
    connect(h->cbxINRGoal, &QComboBox::currentTextChanged, this, &TfrmCorvane::cbxINRGoalChange);
    connect(h->btnNGOK, &QPushButton::clicked, this, &TfrmCorvane::btnNGOKClick);
    connect(h->btnNGClose, &QPushButton::clicked, this, &TfrmCorvane::btnNGCloseClick);
    // Key presses and focus losses go to the inner edit boxes, not to the combo boxes around them,
    // so the filter sits on those. The goal combo box is watched as well, for clicks beside its
    // text.
    for (QObject *watched :
         {static_cast<QObject *>(h->cbxSite->editBox()),
          static_cast<QObject *>(h->cbxIndic->editBox()), static_cast<QObject *>(h->cbxINRGoal),
          static_cast<QObject *>(h->cbxINRGoal->lineEdit()), static_cast<QObject *>(h->edtMin),
          static_cast<QObject *>(h->edtMax)})
        watched->installEventFilter(this);
    // Focus changes come from the application object, which outlives the window; the destructor
    // cuts this connection.
    connect(qApp, &QApplication::focusChanged, this, &TfrmCorvane::appFocusChanged);
}

// Sees the events of the watched fields before they do. Returning true swallows a refused key, so
// it never reaches the edit box; everything else goes on to the base class.
bool TfrmCorvane::eventFilter(QObject *watched, QEvent *event)
{
    TfraHeader *h = pnlTop;
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Arrow and modifier keys carry no text and pass unchecked. Backspace carries a control
        // character, so the key rules are asked about it too.
        if (!text.isEmpty()) {
            const QChar key = text.at(0);
            if (watched == h->cbxINRGoal->lineEdit()
                && !cvn::GoalKeyAccepted(key, cvn::decimalSeparator()))
                return true;
            if ((watched == h->edtMin || watched == h->edtMax)
                && !cvn::GoalBoundKeyAccepted(key, cvn::decimalSeparator()))
                return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress
               && (watched == h->cbxINRGoal || watched == h->cbxINRGoal->lineEdit())) {
        leaveStayOnTop();
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving a field within the window, not the window losing its activation.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Opening a combo box's own list, a menu or another program also takes the focus, but the
        // user has not left the field then. Tab and mouse clicks have other reasons and go on to
        // leftField.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && reason != Qt::MenuBarFocusReason) {
            if (watched == h->cbxSite->editBox())
                leftField(h->cbxSite);
            else if (watched == h->cbxIndic->editBox())
                leftField(h->cbxIndic);
            else if (watched == h->cbxINRGoal->lineEdit() || watched == h->cbxINRGoal)
                leftField(h->cbxINRGoal);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Queues the check for the next turn of the event loop. During start-up, closing or a running
// check nothing is queued. The window is the timer's context, so the call is dropped if the window
// is destroyed first.
void TfrmCorvane::leftField(QWidget *field)
{
    if (m_loading || m_closing || m_inLeaveCheck)
        return;
    // Checked once the focus has arrived where it goes, so that it can be sent back.
    QTimer::singleShot(0, this, [this, field]() { checkLeftField(field); });
}

// The state is tested again because the window may have begun to close, or another check may have
// opened its box, since leftField queued this one.
void TfrmCorvane::checkLeftField(QWidget *field)
{
    if (m_closing || m_inLeaveCheck || !isVisible())
        return;
    QWidget *now = QApplication::focusWidget();
    // Moving between parts of the same combo box is not leaving it.
    if (now && (now == field || field->isAncestorOf(now)))
        return;
    TfraHeader *h = pnlTop;
    std::optional<cvn::AppMessage> message;
    QWidget *focusBack = nullptr;
    // Each field has its own rule and its own place for the focus to return to. A rule without a
    // complaint yields no message, and the focus stays where the user put it.
    if (field == h->cbxSite) {
        message = cvn::CheckClinicShown(h->cbxSite->text());
        focusBack = h->cbxSite->editBox();
    } else if (field == h->cbxIndic) {
        message = cvn::CheckIndicationOnLeave(m_values.IsNewPatient, h->cbxIndic->text(),
                                              m_encounterGroupEnabled, h->edtICD9->text(),
                                              m_site.FICD10Active);
        focusBack = h->cbxIndic->editBox();
    } else if (field == h->cbxINRGoal) {
        // The rule is also told whether the group for another goal range is open, since choosing
        // that entry moves the focus out of the combo box before a range exists.
        message = cvn::CheckGoalOnLeave(m_values.IsNewPatient, h->cbxINRGoal->currentText(),
                                        h->gbxINRset->isVisible());
        focusBack = h->cbxINRGoal;
    }
    if (!message)
        return;
    // The box and the returning focus cause focus losses of their own. With this flag set they
    // start no further check, so one mistake gives one message.
    m_inLeaveCheck = true;
    showAppMessage({}, *message);
    focusBack->setFocus(Qt::OtherFocusReason);
    m_inLeaveCheck = false;
}

// Pulls the focus back to the lower bound when it goes from inside the open group to another
// widget of this window. A message box is a different window and keeps its focus, and a change
// with no old or new widget is ignored.
void TfrmCorvane::appFocusChanged(QWidget *old, QWidget *now)
{
    // While the other goal range is open, the focus stays in it.
    QGroupBox *group = pnlTop->gbxINRset;
    if (!group->isVisible() || !old || !now || !group->isAncestorOf(old) || group->isAncestorOf(now)
        || now->window() != this)
        return;
    pnlTop->edtMin->setFocus(Qt::OtherFocusReason);
}

// Fills the clinic list and selects the preselected entry, if there is one. The combo box's change
// handler takes no action on this during start-up, as m_loading is still set.
void TfrmCorvane::applyClinics(const cvn::ClinicList &clinics)
{
    TQXComboBox *site = pnlTop->cbxSite;
    site->items().assign(clinics.items);
    site->setItemIndex(-1);
    // preselected counts in the delivered list, while the combo box needs its own position. The
    // entry is therefore found again by its text, which also holds if the combo box orders its
    // items differently.
    if (clinics.preselected >= 0)
        site->setItemIndex(static_cast<int>(
            site->items().toStringList().indexOf(clinics.items.at(clinics.preselected))));
}

// Shows one clinic's parameters in the header. m_site is replaced first, because the clinic lookup
// and the presentation below read it, as does checkLeftField later.
void TfrmCorvane::applySiteLoad(const cvn::SiteLoad &load)
{
    TfraHeader *h = pnlTop;
    m_site = load.site;
    const std::optional<int> clinic =
        cvn::ClinicIndexForRecord(h->cbxSite->items().toStringList(), m_site);
    // Three cases: no value leaves the clinic box alone, an index of 0 or more selects that entry,
    // and a negative one clears both selection and text. The signal is blocked, since
    // cbxSiteChange would otherwise answer by loading the site again.
    if (clinic) {
        const QSignalBlocker quiet(h->cbxSite);
        h->cbxSite->setItemIndex(*clinic);
        if (*clinic < 0)
            h->cbxSite->setText(QString());
    }

    const cvn::SiteParameterPresentation p =
        cvn::PresentSiteParameters(m_site, m_values.IsNewPatient);
    // The encounter group, the order boxes and the appointment time arrive with the visit
    // completion page; the header shows its part now.
    m_encounterGroupEnabled = p.encounterGroupEnabled;
    h->lblAutoPrimIndicCap->setVisible(p.autoPrimaryShown);
    h->lblAutoPrimIndic->setVisible(p.autoPrimaryShown);
    showFitted(h->lblAutoPrimIndic, p.autoPrimaryText);
    h->lblAutoSecIndicCap->setVisible(p.autoSecondaryShown);
    h->lblAutoSecIndic->setVisible(p.autoSecondaryShown);
    showFitted(h->lblAutoSecIndic, p.autoSecondaryText);
    h->lblIndication->setText(p.indicationCaption);
    // The new patient's "* " caption still fits where the label stands; this header's
    // layout has no place for it at the other layout's left position 233.

    if (load.indications) {
        const QSignalBlocker quiet(h->cbxIndic);
        h->cbxIndic->items().assign(*load.indications);
        h->cbxIndic->setItemIndex(-1);
    }
}

// Acts only on an entry of the list; typed text that matches none has index -1 and is left to the
// check on leaving the field.
void TfrmCorvane::cbxSiteChange()
{
    TQXComboBox *site = pnlTop->cbxSite;
    const int index = site->itemIndex();
    if (m_loading || index < 0)
        return;
    const cvn::ClinicChange change =
        cvn::ChangeClinic(m_services.call, {}, m_values, site->items().strings(index));
    // Comes before anything is shown: when the program is to end, the header is not filled again.
    // A clinic that was not chosen leaves the present parameters in place.
    if (change.endProgram) {
        endAtRuntime();
        return;
    }
    if (change.chosen)
        applySiteLoad(change.load);
    // A new patient's pill strength (cboPS) follows with the dosing entry.
}

// Turns the chosen entry into an indication, asking the diagnosis lookup when the entry calls for
// it. The index belongs to the list as it was on entry, so that copy is passed to both rules.
void TfrmCorvane::cbxIndicChange()
{
    TQXComboBox *indic = pnlTop->cbxIndic;
    const int index = indic->itemIndex();
    if (m_loading || m_values.IndicChanging || index < 0)
        return;
    indic->setDroppedDown(false);
    // Changing the items or the selection below raises the change signal again; the flag makes
    // those nested calls return at once.
    m_values.IndicChanging = true;
    const QStringList items = indic->items().toStringList();
    cvn::IndicationChoice choice = cvn::ChooseIndication(items, index);
    // Without a lookup service the result is an empty text, the same as a cancelled lookup, and
    // ChooseOtherIndication decides what remains selected.
    if (choice.openLookup) {
        const QString found =
            m_services.lookUpOtherDiagnosis ? m_services.lookUpOtherDiagnosis() : QString();
        choice = cvn::ChooseOtherIndication(items, index, found);
    }
    if (choice.items != items)
        indic->items().assign(choice.items);
    // Compared after the items may have been replaced, as that can move the selection.
    if (indic->itemIndex() != choice.selected)
        indic->setItemIndex(choice.selected);
    // No value means the code field keeps its text, which differs from an empty text that would
    // clear it.
    if (choice.icdText)
        pnlTop->edtICD9->setText(*choice.icdText);
    m_values.IndicChanging = false;
}

// Also runs while the user types. The index can then still point at the entry for another range
// although the text has changed, so both must match before the group opens in place of the contact
// details.
void TfrmCorvane::cbxINRGoalChange()
{
    TfraHeader *h = pnlTop;
    if (h->cbxINRGoal->currentIndex() == cvn::OtherGoalIndex
        && h->cbxINRGoal->currentText() == h->cbxINRGoal->itemText(cvn::OtherGoalIndex)) {
        h->gbxINRset->show();
        h->gbxContactInfo->hide();
        h->edtMin->setFocus(Qt::OtherFocusReason);
    }
    m_chartTitle = cvn::ChartTitleForGoal(h->cbxINRGoal->currentText());
}

// Takes the two bounds as the goal. If the rule objects, its message is shown and the group stays
// open with the user's input.
void TfrmCorvane::btnNGOKClick()
{
    TfraHeader *h = pnlTop;
    const cvn::OtherGoalResult result =
        cvn::ApplyOtherGoalRange(h->edtMin->text(), h->edtMax->text(), cvn::decimalSeparator());
    if (result.message) {
        showAppMessage({}, *result.message);
        return;
    }
    {
        // Both calls would run cbxINRGoalChange, so the signal is blocked and the chart title set
        // by hand afterwards. The index goes to -1 first because that clears the edit text; the
        // other way round the new range would be lost.
        const QSignalBlocker quiet(h->cbxINRGoal);
        h->cbxINRGoal->setCurrentIndex(-1);
        h->cbxINRGoal->setEditText(result.goalText);
    }
    m_chartTitle = cvn::ChartTitleForGoal(result.goalText);
    // Hidden before the focus moves, since appFocusChanged would send it back to the lower bound
    // while the group is visible.
    h->gbxINRset->hide();
    h->gbxContactInfo->show();
    h->cbxINRGoal->setFocus(Qt::OtherFocusReason);
}

// Gives up the other range without reading the bounds; the goal text and the chart title stay as
// they were.
void TfrmCorvane::btnNGCloseClick()
{
    TfraHeader *h = pnlTop;
    h->gbxINRset->hide();
    h->gbxContactInfo->show();
    h->cbxINRGoal->setFocus(Qt::OtherFocusReason);
}
