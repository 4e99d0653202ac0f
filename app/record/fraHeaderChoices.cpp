// The header's choices: the clinic, the primary indication and the INR goal range, and the
// checks made when the user leaves them.
#include "app/record/fraHeader.h"
#include "app/record/indications.h"
#include "app/record/inrgoal.h"
#include "app/record/pagewidgets.h"
#include "app/shell/mainwindowrules.h"
#include "app/shell/visitsession.h"
#include "common/serverdate.h"
#include "common/workstation.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"
#include "encounter/fDSNLex.h"
#include "encounter/lexrules.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

void TfraHeader::wireChoices()
{
    connect(cbxSite, &TQXComboBox::change, this, &TfraHeader::cbxSiteChange);
    connect(cbxIndic, &TQXComboBox::change, this, &TfraHeader::cbxIndicChange);
    connect(cbxIndic, &TQXComboBox::enter, this, [this]() { cbxIndic->setListItemsOnly(true); });
    connect(cbxIndic, &TQXComboBox::click, this, &TfraHeader::userClicked);
    connect(cbxINRGoal, &QComboBox::currentTextChanged, this, &TfraHeader::cbxINRGoalChange);
    connect(cbxINRGoal, qOverload<int>(&QComboBox::activated), this,
            &TfraHeader::cbxINRGoalActivated);
    connect(btnNGOK, &QPushButton::clicked, this, &TfraHeader::btnNGOKClick);
    // Enter in a bound applies the range, as the OK button does.
    connect(edtMin, &QLineEdit::returnPressed, this, &TfraHeader::btnNGOKClick);
    connect(edtMax, &QLineEdit::returnPressed, this, &TfraHeader::btnNGOKClick);
    connect(btnNGClose, &QPushButton::clicked, this, &TfraHeader::btnNGCloseClick);
    for (QObject *watched : watchedFields())
        watched->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TfraHeader::appFocusChanged);
    connect(&m_session, &cvn::VisitSession::visitInrChanged, this, &TfraHeader::showVisitInr);
}

TfraHeader::~TfraHeader()
{
    // The children go after this body: their focus changes must not reach this frame.
    disconnect(qApp, nullptr, this, nullptr);
    for (QObject *watched : watchedFields())
        watched->removeEventFilter(this);
}

QList<QObject *> TfraHeader::watchedFields() const
{
    return {cbxSite->editBox(),
            cbxIndic->editBox(),
            cbxINRGoal,
            cbxINRGoal->lineEdit(),
            edtMin,
            edtMax};
}

bool TfraHeader::quiet() const
{
    return !m_session.running();
}

void TfraHeader::showPatient(const cvn::PatientLine &patient)
{
    lblPname->setCaption(m_session.values().PatientName + u' ');
    lblSSN->setCaption(patient.SsnText);
}

void TfraHeader::showVisitInr()
{
    lblINRval->setCaption(m_session.visitInrValue());
    lblINRdt->setCaption(m_session.visitInrDate());
    // An empty date (a cleared INR) is no tab stop.
    lblINRdt->setTabStop(!m_session.visitInrDate().isEmpty());
}

void TfraHeader::showHistoricalInr(bool historical)
{
    lblLastINR->setText(historical ? QStringLiteral("Old INR:") : QStringLiteral("Last INR:"));
    m_access->refresh();
}

QString TfraHeader::clinicText() const
{
    return cbxSite->text();
}

void TfraHeader::focusClinic()
{
    cbxSite->editBox()->setFocus(Qt::OtherFocusReason);
}

void TfraHeader::focusIndication()
{
    cbxIndic->editBox()->setFocus(Qt::OtherFocusReason);
}

bool TfraHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Only typed characters are filtered: Tab, Enter, the arrows and shortcuts go on.
        // The goal box's keys reach the combo box itself, which hands them to its edit.
        const auto *press = static_cast<QKeyEvent *>(event);
        const QString text = press->text();
        const bool typed = !text.isEmpty() && text.at(0).isPrint()
            && !(press->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typed) {
            const QChar key = text.at(0);
            if ((watched == cbxINRGoal || watched == cbxINRGoal->lineEdit())
                && !cvn::goalKeyAccepted(key, cvn::decimalSeparator()))
                return true;
            if (auto *bound = qobject_cast<QLineEdit *>(watched);
                bound && (bound == edtMin || bound == edtMax)) {
                QString rest = bound->text();
                if (bound->hasSelectedText())
                    rest.remove(bound->selectionStart(), bound->selectedText().size());
                if (!cvn::goalBoundKeyAccepted(key, cvn::decimalSeparator(), rest))
                    return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress
               && (watched == cbxINRGoal || watched == cbxINRGoal->lineEdit())) {
        Q_EMIT userClicked();
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving a field within the window, not the window losing its activation.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && reason != Qt::MenuBarFocusReason) {
            if (watched == cbxSite->editBox())
                leftField(cbxSite);
            else if (watched == cbxIndic->editBox())
                leftField(cbxIndic);
            else if (watched == cbxINRGoal->lineEdit() || watched == cbxINRGoal)
                leftField(cbxINRGoal);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TfraHeader::leftField(QWidget *field)
{
    if (quiet() || m_inLeaveCheck)
        return;
    // Checked once the focus has arrived where it goes, so that it can be sent back.
    QTimer::singleShot(0, this, [this, field]() { checkLeftField(field); });
}

void TfraHeader::checkLeftField(QWidget *field)
{
    if (quiet() || m_inLeaveCheck || !isVisible())
        return;
    QWidget *now = QApplication::focusWidget();
    if (now && (now == field || field->isAncestorOf(now)))
        return;
    std::optional<cvn::AppMessage> message;
    QWidget *focusBack = nullptr;
    if (field == cbxSite) {
        message = cvn::checkClinicShown(cbxSite->text());
        focusBack = cbxSite->editBox();
    } else if (field == cbxIndic) {
        message = cvn::checkIndicationOnLeave(m_session.values().IsNewPatient, cbxIndic->text(),
                                              m_session.encounterGroupEnabled(), edtICD9->text(),
                                              m_session.site().FICD10Active);
        focusBack = cbxIndic->editBox();
    } else if (field == cbxINRGoal) {
        message = cvn::checkGoalOnLeave(m_session.values().IsNewPatient, cbxINRGoal->currentText(),
                                        gbxINRset->isVisible(), cvn::decimalSeparator());
        focusBack = cbxINRGoal;
    }
    if (!message)
        return;
    m_inLeaveCheck = true;
    m_session.showMessage(*message);
    focusBack->setFocus(Qt::OtherFocusReason);
    m_inLeaveCheck = false;
}

void TfraHeader::appFocusChanged(QWidget *old, QWidget *now)
{
    // While the other goal range is open, the focus stays in it.
    QGroupBox *group = gbxINRset;
    if (!group->isVisible() || !old || !now || !group->isAncestorOf(old) || group->isAncestorOf(now)
        || now->window() != window())
        return;
    edtMin->setFocus(Qt::OtherFocusReason);
}

void TfraHeader::applyClinics(const cvn::ClinicList &clinics)
{
    TQXComboBox *site = cbxSite;
    site->items().assign(clinics.items);
    site->setItemIndex(-1);
    if (clinics.preselected >= 0)
        site->setItemIndex(static_cast<int>(
            site->items().toStringList().indexOf(clinics.items.at(clinics.preselected))));
    m_shownClinic = site->itemIndex();
}

void TfraHeader::applySiteLoad(const cvn::SiteLoad &load)
{
    const cvn::SiteParameters &site = load.site;
    const std::optional<int> clinic =
        cvn::clinicIndexForRecord(cbxSite->items().toStringList(), site);
    if (clinic) {
        const QSignalBlocker quiet(cbxSite);
        cbxSite->setItemIndex(*clinic);
        if (*clinic < 0)
            cbxSite->setText(QString());
    }
    m_shownClinic = cbxSite->itemIndex();

    const cvn::SiteParameterPresentation p =
        cvn::presentSiteParameters(site, m_session.values().IsNewPatient);
    // The encounter group, the order boxes and the appointment time arrive with the visit
    // completion page; the header shows its part now.
    m_session.setEncounterGroupEnabled(p.encounterGroupEnabled);
    lblAutoPrimIndicCap->setVisible(p.autoPrimaryShown);
    lblAutoPrimIndic->setVisible(p.autoPrimaryShown);
    cvn::showWhole(lblAutoPrimIndic, p.autoPrimaryText, lblAutoPrimIndic->width());
    lblAutoSecIndicCap->setVisible(p.autoSecondaryShown);
    lblAutoSecIndic->setVisible(p.autoSecondaryShown);
    cvn::showWhole(lblAutoSecIndic, p.autoSecondaryText, lblAutoSecIndic->width());
    lblIndication->setText(p.indicationCaption);
    // The new patient's "* " caption still fits where the label stands; this header's
    // layout has no place for it at the other layout's left position 233.

    if (load.indications) {
        const QSignalBlocker quiet(cbxIndic);
        cbxIndic->items().assign(*load.indications);
        cbxIndic->setItemIndex(-1);
    }
    Q_EMIT siteParametersApplied();
}

void TfraHeader::cbxSiteChange()
{
    TQXComboBox *site = cbxSite;
    const int index = site->itemIndex();
    if (!m_session.running() || index < 0)
        return;
    // The change works on a copy of the run values: a failed call leaves the run and the
    // box as they were.
    cvn::RunValues values = m_session.values();
    const QString item = site->items().strings(index);
    const std::optional<cvn::ClinicChange> change = m_session.guarded(
        [&]() { return cvn::changeClinic(m_session.procedureCall(), values, item); });
    if (!change) {
        const QSignalBlocker quiet(site);
        site->setItemIndex(m_shownClinic);
        return;
    }
    m_session.values() = values;
    if (change->load.message)
        m_session.showMessage(*change->load.message);
    if (change->endProgram) {
        Q_EMIT endProgramRequested();
        return;
    }
    if (change->chosen) {
        m_session.site() = change->load.site;
        applySiteLoad(change->load);
    }
    if (change->pillStrengthUpdated)
        Q_EMIT pillStrengthReset();
}

void TfraHeader::cbxIndicChange()
{
    if (m_session.running())
        chooseIndication();
}

void TfraHeader::chooseIndication()
{
    TQXComboBox *indic = cbxIndic;
    const int index = indic->itemIndex();
    cvn::RunValues &values = m_session.values();
    if (values.IndicChanging || index < 0)
        return;
    indic->setDroppedDown(false);
    values.IndicChanging = true;
    const QStringList items = indic->items().toStringList();
    cvn::IndicationChoice choice = cvn::chooseIndication(items, index);
    if (choice.openLookup) {
        const QString found = m_lookUp ? m_lookUp() : lookUpOtherDiagnosis();
        choice = cvn::chooseOtherIndication(items, index, found);
    }
    if (choice.items != items)
        indic->items().assign(choice.items);
    if (indic->itemIndex() != choice.selected)
        indic->setItemIndex(choice.selected);
    if (choice.icdText)
        edtICD9->setText(*choice.icdText);
    values.IndicChanging = false;
}

// The lexicon lookup "Lookup Other Diagnosis" for the encounter date in the clinic's coding
// system: code ^ text ^ ..., empty when cancelled.
QString TfraHeader::lookUpOtherDiagnosis()
{
    return LookUpCode(
        cvn::kLexDiagnosis, false, ServerDateValue(m_session.values().EncounterDate), QString(),
        m_session.site().FICD10Active,
        [this](const QString &procedure, const QStringList &params) {
            return m_session.guardedCall(procedure, params);
        },
        window());
}

void TfraHeader::cbxINRGoalChange()
{
    if (cbxINRGoal->currentIndex() == cvn::OtherGoalIndex
        && cbxINRGoal->currentText() == cbxINRGoal->itemText(cvn::OtherGoalIndex))
        openOtherRange();
    m_session.setChartTitle(cvn::chartTitleForGoal(cbxINRGoal->currentText()));
    if (m_session.running())
        Q_EMIT goalRangeChanged();
}

void TfraHeader::cbxINRGoalActivated(int index)
{
    // "O" completes to "Other" before Enter chooses it: the text does not change again,
    // so the choice itself opens the range.
    if (index == cvn::OtherGoalIndex && !gbxINRset->isVisible())
        openOtherRange();
    // A range chosen from the list colours the last INR against it.
    if (index >= 0 && index != cvn::OtherGoalIndex)
        colourLastInr();
}

void TfraHeader::openOtherRange()
{
    gbxINRset->show();
    gbxContactInfo->hide();
    edtMin->setFocus(Qt::OtherFocusReason);
}

void TfraHeader::btnNGOKClick()
{
    const cvn::OtherGoalResult result =
        cvn::applyOtherGoalRange(edtMin->text(), edtMax->text(), cvn::decimalSeparator());
    if (result.message) {
        m_session.showMessage(*result.message);
        return;
    }
    edtMin->setText(result.minimumText);
    edtMax->setText(result.maximumText);
    {
        const QSignalBlocker quiet(cbxINRGoal);
        cbxINRGoal->setCurrentIndex(-1);
        cbxINRGoal->setEditText(result.goalText);
    }
    m_session.setChartTitle(cvn::chartTitleForGoal(result.goalText));
    Q_EMIT goalRangeChanged();
    gbxINRset->hide();
    gbxContactInfo->show();
    cbxINRGoal->setFocus(Qt::OtherFocusReason);
}

void TfraHeader::btnNGCloseClick()
{
    gbxINRset->hide();
    gbxContactInfo->show();
    cbxINRGoal->setFocus(Qt::OtherFocusReason);
}
