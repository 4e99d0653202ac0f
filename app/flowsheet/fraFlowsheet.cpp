#include "app/flowsheet/fraFlowsheet.h"

#include "app/flowsheet/flowsheetedit.h"
#include "app/flowsheet/flowsheetmodel.h"
#include "app/record/pagewidgets.h"
#include "app/shell/visitsession.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "controls/qn508accessibilitymanager.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// The grid keeps the row it is to show at the top until it has been laid out on screen:
// the scroll range exists only once the view knows its size and rows.
class FlowGrid : public QTableView
{
public:
    using QTableView::QTableView;

    // The view makes its first cell current when it gets the focus without one: that is
    // no choice of the user's.
    bool takingFocus() const { return m_takingFocus; }
    // The last mouse press fell on the cell that was current already: it changed nothing
    // the selection handler saw.
    bool pressedOnCurrent() const { return m_pressedOnCurrent; }
    // Enter or Return on the current cell; true when it was taken.
    std::function<bool()> enterPressed;

    void setTopRowWanted(int row)
    {
        m_wantedTop = row;
        applyWantedTop();
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        m_takingFocus = true;
        QTableView::focusInEvent(event);
        m_takingFocus = false;
    }

    void updateGeometries() override
    {
        QTableView::updateGeometries();
        applyWantedTop();
    }

    // The user's own scrolling ends the rule.
    void keyPressEvent(QKeyEvent *event) override
    {
        m_wantedTop = -1;
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && event->modifiers() == Qt::NoModifier && enterPressed
            && currentIndex().isValid() && enterPressed())
            return;
        QTableView::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_wantedTop = -1;
        const QModelIndex at = indexAt(event->position().toPoint());
        m_pressedOnCurrent = at.isValid() && at == currentIndex();
        QTableView::mousePressEvent(event);
    }
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent *event) override
    {
        m_wantedTop = -1;
        QTableView::wheelEvent(event);
    }
#endif

private:
    void applyWantedTop()
    {
        if (m_wantedTop < 0 || !model())
            return;
        // Rows scroll one at a time, so the bar's value is the top row.
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(m_wantedTop);
        // Placed once it is on screen with its whole scroll range.
        if (isVisible() && bar->value() == m_wantedTop)
            m_wantedTop = -1;
    }

    int m_wantedTop = -1;
    bool m_takingFocus = false;
    bool m_pressedOnCurrent = false;
};

// Keeps "^", "|" and line breaks out of a field of the stored entry, typed or pasted.
class FlowFieldValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        for (const QChar c : input) {
            if (!cvn::flowFieldCharacterAllowed(c))
                return Invalid;
        }
        return Acceptable;
    }
};

// The picker shows the workstation's short date with the whole year, so that no century is
// guessed while a date is typed.
QString pickerDateFormat()
{
    QString format = cvn::shortDateFormat();
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

// The widths of btnEdit at the design font, in both captions; it keeps its centre, so the
// wider caption starts 10 pixels further left (263 and 253).
constexpr int kEditButtonWidth = 75;
constexpr int kEditCompleteButtonWidth = 95;

// Rows the grid shows at once: with the newest-in-view rule (top row = entries - 7) the
// last eight entries fill it.
constexpr int kVisibleRows = 8;

} // namespace

TfraFlowsheet::TfraFlowsheet(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsFlow"));

    lblACAct = new QLabel(QStringLiteral("Anticoagulation Activity (in order of INR entry)"), this);
    lblACAct->setObjectName(QStringLiteral("lblACAct"));

    auto *grid = new FlowGrid(this);
    stgAC = grid;
    stgAC->setObjectName(QStringLiteral("stgAC"));
    m_model = new cvn::FlowsheetModel(this);
    stgAC->setModel(m_model);
    const QString hint = QStringLiteral("Select ROW to see comments.");
    stgAC->setToolTip(hint);
    stgAC->setAccessibleName(lblACAct->text());
    stgAC->setAccessibleDescription(hint);
    stgAC->setSelectionMode(QAbstractItemView::SingleSelection);
    stgAC->setSelectionBehavior(QAbstractItemView::SelectItems);
    stgAC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stgAC->setTabKeyNavigation(false);
    stgAC->setWordWrap(false);
    stgAC->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    stgAC->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stgAC->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No fixed column: the rows carry no header of their own. Rows of one height keep a long
    // history cheap to lay out and scroll.
    QHeaderView *rows = stgAC->verticalHeader();
    rows->hide();
    const QFontMetrics fm = stgAC->fontMetrics();
    rows->setMinimumSectionSize(fm.height());
    rows->setDefaultSectionSize(fm.height() + 6);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *columns = stgAC->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    // The design widths, widened where the font needs more for a header or a date.
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, columns) + 6;
    const QFontMetrics headerFm = columns->fontMetrics();
    const auto headers = cvn::flowColumnHeaders();
    const auto widths = cvn::flowColumnDesignWidths();
    int total = 0;
    for (int c = 0; c < cvn::kFlowColumns; ++c) {
        int width =
            std::max(widths[size_t(c)], headerFm.horizontalAdvance(headers[size_t(c)]) + margin);
        if (c == 0)
            width = std::max(width, fm.horizontalAdvance(QStringLiteral("00/00/0000")) + margin);
        columns->resizeSection(c, width);
        total += width;
    }
    const int frame = 2 * stgAC->frameWidth();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, stgAC);
    stgAC->setFixedSize(total + frame + scrollBar,
                        columns->sizeHint().height() + kVisibleRows * rows->defaultSectionSize()
                            + frame);

    sbxComm = new QScrollArea(this);
    sbxComm->setObjectName(QStringLiteral("sbxComm"));
    sbxComm->setWidgetResizable(true);
    auto *comments = new QWidget(sbxComm);
    comments->setObjectName(QStringLiteral("sbxCommContents"));
    lblFS = new QLabel(QStringLiteral("Comments:"), comments);
    lblFS->setObjectName(QStringLiteral("lblFS"));
    memComm = new QPlainTextEdit(comments);
    memComm->setObjectName(QStringLiteral("memComm"));
    memComm->setReadOnly(true);
    memComm->setAccessibleName(lblFS->text());
    lblFS->setBuddy(memComm);
    auto *commentsLayout = new QVBoxLayout(comments);
    commentsLayout->setContentsMargins(4, 4, 4, 4);
    commentsLayout->addWidget(lblFS);
    commentsLayout->addWidget(memComm, 1);
    sbxComm->setWidget(comments);
    (new TQN508AccessibilityManager(this))
        ->setAccessibleText(sbxComm, QStringLiteral("Flow sheet entry comments"));
    sbxComm->setFixedHeight(stgAC->height());

    btnEdit = new QPushButton(QStringLiteral("&Edit"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setAccessibleName(cvn::spokenCaption(btnEdit->text()));
    // Offered once the page holds an entry to edit (showFlowsheet).
    btnEdit->setEnabled(false);

    gbxEdit = buildEditGroup();
    gbxEdit->hide();

    m_gridPalette = stgAC->palette();
    m_captionPalette = lblACAct->palette();
    setEditMode(false);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setHorizontalSpacing(10);
    layout->addWidget(lblACAct, 0, 0, 1, 2);
    layout->addWidget(stgAC, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(sbxComm, 1, 1, Qt::AlignTop);
    // Centred, so that the wider caption grows to both sides.
    layout->addWidget(btnEdit, 2, 0, Qt::AlignHCenter | Qt::AlignTop);
    // An open entry takes the place of the comments beside the grid: the edit box holds them.
    layout->addWidget(gbxEdit, 1, 1, 3, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);

    setTabOrder(stgAC, memComm);
    setTabOrder(memComm, btnEdit);
    setTabOrder(btnEdit, dtpEdit);

    connect(stgAC->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfraFlowsheet::stgACSelectCell);
    // A click on the cell that is already current, or Enter on it, selects it again.
    connect(stgAC, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (static_cast<FlowGrid *>(stgAC)->pressedOnCurrent())
            stgACOpenCell(index);
    });
    grid->enterPressed = [this]() {
        if (!inEditMode() || m_editEntry >= 0)
            return false;
        stgACOpenCell(stgAC->currentIndex());
        return true;
    };
    connect(btnEdit, &QPushButton::clicked, this, &TfraFlowsheet::btnEditClick);
    connect(btnEditOK, &QPushButton::clicked, this, &TfraFlowsheet::btnEditOKClick);
    connect(btnEditCan, &QPushButton::clicked, this, &TfraFlowsheet::btnEditCanClick);
    // One handler for both boxes; it acts only for a checked ckbEditDel.
    connect(ckbEditDel, &QCheckBox::clicked, this, &TfraFlowsheet::ckbEditDelClick);
    connect(ckbEditCompR, &QCheckBox::clicked, this, &TfraFlowsheet::ckbEditDelClick);
}

QGroupBox *TfraFlowsheet::buildEditGroup()
{
    using cvn::nameBy;
    using cvn::named;
    using cvn::setHint;
    auto *group = named(new QGroupBox(QStringLiteral("EDIT MODE"), this), "gbxEdit");
    group->setAccessibleName(QStringLiteral("Edit Mode"));
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);

    const auto field = [&](QWidget *control, const char *labelName, const QString &caption,
                           const QString &hint, int row) {
        auto *label = named(new QLabel(caption, group), labelName);
        nameBy(label, control);
        setHint(control, hint);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
    };
    dtpEdit = named(new QDateEdit(group), "dtpEdit");
    dtpEdit->setCalendarPopup(true);
    dtpEdit->setDisplayFormat(pickerDateFormat());
    field(dtpEdit, "lblEditDate", QStringLiteral("Date:"), QStringLiteral("Enter activity date"),
          0);
    edtEditINR = named(new QLineEdit(group), "edtEditINR");
    edtEditINR->setValidator(new FlowFieldValidator(edtEditINR));
    field(edtEditINR, "lblEditINR", QStringLiteral("INR:"), QStringLiteral("Enter INR value"), 1);
    edtPN = named(new QLineEdit(group), "edtPN");
    edtPN->setValidator(new FlowFieldValidator(edtPN));
    field(edtPN, "lblEditPN", QStringLiteral("Pt Notified:"),
          QStringLiteral("Indicate notification mode."), 2);
    edtTWD = named(new QLineEdit(group), "edtTWD");
    edtTWD->setReadOnly(true);
    field(edtTWD, "lblEditTWD", QStringLiteral("TWD:"),
          QStringLiteral("Total Weekly Dosage. Cannot edit this field as it relates to the daily "
                         "dosing."),
          3);
    lblEditDuz = named(new QLabel(QStringLiteral("Entered By:"), group), "lblEditDuz");
    grid->addWidget(lblEditDuz, 4, 0, 1, 2);

    auto *commentsLabel = named(new QLabel(QStringLiteral("Comments:"), group), "lblEditComm");
    memEDIT = named(new QPlainTextEdit(group), "memEDIT");
    memEDIT->setTabChangesFocus(true);
    memEDIT->setLineWrapMode(QPlainTextEdit::NoWrap);
    memEDIT->setMinimumHeight(4 * memEDIT->fontMetrics().lineSpacing());
    nameBy(commentsLabel, memEDIT);
    setHint(memEDIT, QStringLiteral("Enter comments."));
    grid->addWidget(commentsLabel, 5, 0, 1, 2);
    grid->addWidget(memEDIT, 6, 0, 1, 2);
    grid->setRowStretch(6, 1);

    ckbEditDel = named(new QCheckBox(QStringLiteral("&Delete Entire Entry"), group), "ckbEditDel");
    setHint(ckbEditDel, QStringLiteral("Check to delete entire flowsheet entry upon commitment."));
    ckbEditCompR =
        named(new QCheckBox(QStringLiteral("&Remove Complication(s)"), group), "ckbEditCompR");
    setHint(ckbEditCompR, QStringLiteral("Check to remove complications from flowsheet entry."));
    ckbEditCompR->hide();
    grid->addWidget(ckbEditDel, 7, 0, 1, 2);
    grid->addWidget(ckbEditCompR, 8, 0, 1, 2);

    btnEditOK = named(new QPushButton(QStringLiteral("&OK"), group), "btnEditOK");
    setHint(btnEditOK, QStringLiteral("Click to accept changes to flowsheet entry."));
    btnEditCan = named(new QPushButton(QStringLiteral("&Cancel"), group), "btnEditCan");
    setHint(btnEditCan, QStringLiteral("Click to cancel changes to flowsheet entry."));
    for (QAbstractButton *b :
         std::initializer_list<QAbstractButton *> {ckbEditDel, ckbEditCompR, btnEditOK, btnEditCan})
        b->setAccessibleName(cvn::spokenCaption(b->text()));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnEditOK);
    buttons->addWidget(btnEditCan);
    grid->addLayout(buttons, 9, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    setTabOrder(dtpEdit, edtEditINR);
    setTabOrder(edtEditINR, edtPN);
    setTabOrder(edtPN, edtTWD);
    setTabOrder(edtTWD, memEDIT);
    setTabOrder(memEDIT, ckbEditDel);
    setTabOrder(ckbEditDel, ckbEditCompR);
    setTabOrder(ckbEditCompR, btnEditOK);
    setTabOrder(btnEditOK, btnEditCan);
    return group;
}

void TfraFlowsheet::showFlowsheet(const cvn::FlowsheetData &entries)
{
    m_data = entries;
    m_model->setFlowsheet(m_data);
    memComm->clear();
    lblFS->setText(QStringLiteral("Comments:"));
    memComm->setAccessibleName(lblFS->text());
    // Grid row r shows entry r - 1: the wanted top row is an entry index here. The grid
    // shows eight rows, so nine entries need the newest scrolled in as well.
    const int n = m_data.count();
    static_cast<FlowGrid *>(stgAC)->setTopRowWanted(std::max(cvn::flowTopRow(n), n - 7) - 1);
    // Editing is offered while there is an entry to edit: not for the empty first block of
    // a patient without visits.
    btnEdit->setEnabled(!cvn::flowsheetShownMessage(m_data).has_value());
}

void TfraFlowsheet::presentNewPatient()
{
    sbxComm->hide();
}

void TfraFlowsheet::setDailyDosingPending(std::function<bool()> pending)
{
    m_dailyDosingPending = std::move(pending);
}

void TfraFlowsheet::setLogCall(cvn::VisitSession::ParamsCall call)
{
    m_logCall = std::move(call);
}

void TfraFlowsheet::stgACSelectCell(const QModelIndex &current)
{
    if (!current.isValid() || !m_session.running())
        return;
    const cvn::FlowSelection selection =
        cvn::flowCellSelection(m_data, current.row(), current.column());
    if (selection.message) {
        m_session.showMessage(*selection.message);
        return;
    }
    showSelection(current);
    if (inEditMode() && m_editEntry < 0 && !static_cast<FlowGrid *>(stgAC)->takingFocus())
        openEntry(current.row());
}

void TfraFlowsheet::stgACOpenCell(const QModelIndex &index)
{
    // The cell was current before: its selection runs again, for the edit to open.
    if (index.isValid() && inEditMode() && m_editEntry < 0)
        stgACSelectCell(index);
}

void TfraFlowsheet::showSelection(const QModelIndex &current)
{
    const cvn::FlowSelection selection =
        cvn::flowCellSelection(m_data, current.row(), current.column());
    if (selection.message)
        return;
    lblFS->setText(selection.label);
    memComm->setAccessibleName(selection.label);
    memComm->setPlainText(selection.lines.join(u'\n'));
}

bool TfraFlowsheet::inEditMode() const
{
    return lblACAct->text() == u"EDIT MODE";
}

void TfraFlowsheet::btnEditClick()
{
    if (!m_session.running())
        return;
    if (btnEdit->text() == u"&Edit") {
        setEditMode(true);
        m_session.showMessage(cvn::selectRowMessage());
    } else {
        setEditMode(false);
    }
}

void TfraFlowsheet::setEditMode(bool on)
{
    const auto widthFor = [this](int design) {
        // The design width, or what the caption needs in a larger font (the style's own
        // minimum width for any captioned button is no measure of the caption).
        QStyleOptionButton option;
        option.initFrom(btnEdit);
        option.text = btnEdit->text();
        option.rect = QRect(0, 0, 200, 30);
        const QStyle *style = btnEdit->style();
        const int frame =
            200 - style->subElementRect(QStyle::SE_PushButtonContents, &option, btnEdit).width();
        const int needed = btnEdit->fontMetrics().size(Qt::TextShowMnemonic, option.text).width()
            + style->pixelMetric(QStyle::PM_ButtonMargin, &option, btnEdit) + frame;
        return std::max(design, needed);
    };
    if (on) {
        btnEdit->setText(QStringLiteral("Edit &Complete"));
        cvn::setHint(btnEdit, QStringLiteral("Edit Complete"));
        btnEdit->setFixedWidth(widthFor(kEditCompleteButtonWidth));
        lblACAct->setText(QStringLiteral("EDIT MODE"));
        QPalette caption = m_captionPalette;
        caption.setColor(QPalette::WindowText, Qt::yellow);
        caption.setColor(QPalette::Window, Qt::black);
        lblACAct->setPalette(caption);
        lblACAct->setAutoFillBackground(true);
        QPalette grid = m_gridPalette;
        grid.setColor(QPalette::Base, Qt::yellow);
        stgAC->setPalette(grid);
    } else {
        lblACAct->setText(QStringLiteral("Anticoagulation Activity (in order of INR entry)"));
        lblACAct->setPalette(m_captionPalette);
        lblACAct->setAutoFillBackground(false);
        stgAC->setPalette(m_gridPalette);
        btnEdit->setText(QStringLiteral("&Edit"));
        cvn::setHint(btnEdit, QString());
        btnEdit->setFixedWidth(widthFor(kEditButtonWidth));
    }
    btnEdit->setAccessibleName(cvn::spokenCaption(btnEdit->text()));
}

void TfraFlowsheet::openEntry(int entry)
{
    const cvn::FlowEntryOpening o = cvn::openFlowEntry(m_data, entry);
    if (!o.date.isValid()) {
        // A date the picker cannot show would be sent back as another day.
        m_session.showMessage(cvn::unreadableDateMessage(o.inrDateText));
        return;
    }
    m_editEntry = entry;
    m_data.SelectedEntryId = o.entryId;
    m_editInrDate = o.inrDateText;
    m_setAside = o.comments.setAside;
    stgAC->setEnabled(false);
    // Only OK or Cancel end an open edit.
    btnEdit->setEnabled(false);
    gbxEdit->setTitle(o.caption);
    dtpEdit->setDate(o.date);
    edtEditINR->setText(o.inr);
    edtPN->setText(o.notice);
    edtTWD->setText(o.weeklyDose);
    // A box left checked from an earlier entry would remove this entry's complications.
    ckbEditCompR->setChecked(false);
    ckbEditDel->setChecked(false);
    ckbEditCompR->setVisible(o.hasComplications);
    memEDIT->setPlainText(o.comments.lines.join(u'\n'));
    lblEditDuz->setText(o.enteredBy);
    m_commentsShown = sbxComm->isVisibleTo(this);
    sbxComm->hide();
    gbxEdit->show();
    dtpEdit->setFocus();
}

TfraFlowsheet::EditFields TfraFlowsheet::editFields() const
{
    return {dtpEdit->date(), edtEditINR->text(), edtPN->text(), edtTWD->text(),
            memEDIT->toPlainText()};
}

void TfraFlowsheet::setEditFields(const EditFields &fields)
{
    dtpEdit->setDate(fields.date);
    edtEditINR->setText(fields.inr);
    edtPN->setText(fields.notice);
    edtTWD->setText(fields.weeklyDose);
    memEDIT->setPlainText(fields.comments);
}

void TfraFlowsheet::btnEditOKClick()
{
    commitEntry();
}

bool TfraFlowsheet::commitEntry()
{
    if (m_editEntry < 0 || !m_session.running())
        return false;
    if (m_session.showMessage(cvn::applyChangesQuestion()) != IDYES)
        return false;
    const cvn::RunValues &values = m_session.values();
    cvn::FlowCorrection c;
    c.patientId = values.PatientId;
    c.entryId = m_data.SelectedEntryId;
    c.date = dtpEdit->date();
    c.inr = edtEditINR->text();
    c.notice = edtPN->text();
    c.weeklyDose = edtTWD->text();
    c.providerId = values.ProviderId;
    c.removeComplications = ckbEditCompR->isChecked();
    c.comments =
        cvn::committedComments(cvn::memoLines(memEDIT->toPlainText()),
                               {values.ProviderInitials, m_session.clock().now(),
                                c.removeComplications, ckbEditDel->isChecked(), m_setAside});
    const QList<cvn::VisitSession::CallParameter> parameters = {
        cvn::VisitSession::CallParameter::list(cvn::flowLogEntries(c)),
        cvn::VisitSession::CallParameter::text(cvn::flowLogComplicationParameter(c)),
    };
    // A failed call is shown by the guard; the edit stays open as typed.
    const bool sent = m_session.guardedAction([&]() {
        if (!m_logCall)
            throw std::runtime_error("no direct call for QXKT1 LOG");
        m_logCall(QStringLiteral("QXKT1 LOG"), parameters);
    });
    if (!sent)
        return false;
    const int entry = m_editEntry;
    cvn::applyFlowCorrection(m_data, entry, c);
    m_model->updateEntry(m_data, entry);
    closeEditGroup();
    // The comments beside the grid show the entry as it now is.
    const QModelIndex current = stgAC->currentIndex();
    if (current.isValid() && current.row() == entry)
        showSelection(current);
    return true;
}

void TfraFlowsheet::btnEditCanClick()
{
    closeEditGroup();
}

void TfraFlowsheet::closeEditGroup()
{
    setEditMode(false);
    m_editEntry = -1;
    m_setAside.clear();
    stgAC->setEnabled(true);
    btnEdit->setEnabled(true);
    gbxEdit->setTitle(QStringLiteral("EDIT MODE"));
    edtEditINR->clear();
    edtPN->clear();
    edtTWD->clear();
    ckbEditCompR->setChecked(false);
    gbxEdit->hide();
    memEDIT->clear();
    sbxComm->setVisible(m_commentsShown);
    stgAC->setFocus();
}

void TfraFlowsheet::ckbEditDelClick()
{
    if (!ckbEditDel->isChecked() || m_editEntry < 0)
        return;
    if (m_session.showMessage(cvn::deleteEntryQuestion()) != IDYES) {
        ckbEditDel->setChecked(false);
        return;
    }
    const EditFields typed = editFields();
    const QDate inrDate = cvn::readShortDate(m_editInrDate);
    if (inrDate.isValid())
        dtpEdit->setDate(inrDate);
    edtEditINR->clear();
    edtPN->clear();
    edtTWD->clear();
    memEDIT->clear();
    // Not deleted after all (No to "Apply Changes", or the call failed): the entry is open
    // again as it was, so that a later OK cannot file it emptied.
    if (!commitEntry())
        setEditFields(typed);
    ckbEditDel->setChecked(false);
}

// Showing and leaving run once the page change is over: a message box in the middle of the
// tab widget's change, or a change back from inside it, would re-enter the change.
void TfraFlowsheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &TfraFlowsheet::tsFlowShow, Qt::QueuedConnection);
}

void TfraFlowsheet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &TfraFlowsheet::tsFlowExit, Qt::QueuedConnection);
}

void TfraFlowsheet::tsFlowShow()
{
    if (!isVisible() || !m_session.running())
        return;
    if (const std::optional<cvn::AppMessage> message = cvn::flowsheetShownMessage(m_data)) {
        btnEdit->setEnabled(false);
        m_session.showMessage(*message);
    }
}

void TfraFlowsheet::tsFlowExit()
{
    // Only a change to another page is leaving: not the window closing or hiding.
    if (isVisible() || !window()->isVisible() || !m_session.running())
        return;
    if (!m_dailyDosingPending || !m_dailyDosingPending())
        return;
    m_session.showMessage(cvn::dailyDosingPendingMessage());
    Q_EMIT showTabRequested();
}
