#include "app/flowsheet/fraFlowsheet.h"

#include "app/flowsheet/flowsheetmodel.h"
#include "app/shell/visitsession.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace {

// The grid keeps the row it is to show at the top until it has been laid out on screen:
// the scroll range exists only once the view knows its size and rows.
class FlowGrid : public QTableView
{
public:
    using QTableView::QTableView;

    void setTopRowWanted(int row)
    {
        m_wantedTop = row;
        applyWantedTop();
    }

protected:
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        applyWantedTop();
    }

    // The user's own scrolling ends the rule.
    void keyPressEvent(QKeyEvent *event) override
    {
        m_wantedTop = -1;
        QTableView::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_wantedTop = -1;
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
};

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
    sbxComm->setFixedHeight(stgAC->height());

    btnEdit = new QPushButton(QStringLiteral("&Edit"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    // Editing past entries comes with the edit mode; until then the button is not offered.
    btnEdit->setEnabled(false);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setHorizontalSpacing(10);
    layout->addWidget(lblACAct, 0, 0, 1, 2);
    layout->addWidget(stgAC, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(sbxComm, 1, 1, Qt::AlignTop);
    layout->addWidget(btnEdit, 2, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);

    setTabOrder(stgAC, memComm);
    setTabOrder(memComm, btnEdit);

    connect(stgAC->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfraFlowsheet::stgACSelectCell);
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
}

void TfraFlowsheet::presentNewPatient()
{
    sbxComm->hide();
}

void TfraFlowsheet::setDailyDosingPending(std::function<bool()> pending)
{
    m_dailyDosingPending = std::move(pending);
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
    lblFS->setText(selection.label);
    memComm->setAccessibleName(selection.label);
    memComm->setPlainText(selection.lines.join(u'\n'));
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
