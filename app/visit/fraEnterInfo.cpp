#include "app/visit/fraEnterInfo.h"

#include "app/shell/mainwindowrules.h"
#include "app/shell/visitsession.h"

#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QWidget *page(QTabWidget *tabs, const char *name, const QString &caption)
{
    auto *w = new QWidget(tabs);
    w->setObjectName(QLatin1String(name));
    tabs->addTab(w, caption);
    return w;
}

QLabel *value(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TfraEnterInfo::TfraEnterInfo(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , pcInfo(new QTabWidget(this))
{
    setObjectName(QStringLiteral("tsInfo"));
    pcInfo->setObjectName(QStringLiteral("pcInfo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(pcInfo);

    tsOLD = page(pcInfo, "tsOLD", QStringLiteral("Enter Outside Lab Data"));
    tsNewFSEntry = page(pcInfo, "tsNewFSEntry", QStringLiteral("New Flow Sheet Entry"));
    tsComplications = page(pcInfo, "tsComplications", QStringLiteral("Complications"));
    tsHidden = page(pcInfo, "tsHidden", QStringLiteral("hidden"));
    // Only the program shows this page, once an entry is complete: it has no tab of its own,
    // and choosing any other tab leaves it.
    pcInfo->setTabVisible(pcInfo->indexOf(tsHidden), false);

    auto *entry = new QFormLayout(tsNewFSEntry);
    lblNdate = value(tsNewFSEntry, "lblNdate");
    lblNINRval = value(tsNewFSEntry, "lblNINRval");
    lblNidate = value(tsNewFSEntry, "lblNidate");
    lblNTWDval = value(tsNewFSEntry, "lblNTWDval");
    entry->addRow(QStringLiteral("Today:"), lblNdate);
    entry->addRow(QStringLiteral("Last INR:"), lblNINRval);
    entry->addRow(QStringLiteral("Last INR date:"), lblNidate);
    entry->addRow(QStringLiteral("Total weekly dose (mg):"), lblNTWDval);

    lblHidden = value(tsHidden, "lblHidden");
    lblHidden->setText(QStringLiteral(
        "Flow Sheet Entry Complete!\r\n\r\nProceed to the Exit tab to complete your visit, the "
        "Complications tab to document a bleed \r\nor clot, or return to any tab to modify your "
        "entry."));
    lblHidden->setWordWrap(true);
    auto *hidden = new QVBoxLayout(tsHidden);
    hidden->addWidget(lblHidden);
    hidden->addStretch();
}

void TfraEnterInfo::showPage(Page page)
{
    switch (page) {
    case Page::OutsideLab:
        pcInfo->setCurrentWidget(tsOLD);
        break;
    case Page::NewEntry:
        pcInfo->setCurrentWidget(tsNewFSEntry);
        break;
    case Page::Complications:
        pcInfo->setCurrentWidget(tsComplications);
        break;
    case Page::EntryComplete:
        pcInfo->setCurrentWidget(tsHidden);
        break;
    }
}

void TfraEnterInfo::updateEntryCopies()
{
    lblNINRval->setText(m_session.visitInrValue());
    lblNidate->setText(m_session.visitInrDate());
    lblNdate->setText(m_session.values().ServerToday);
    // The weekly total (edtTotM) arrives with the dosing entry.
}

void TfraEnterInfo::startEntry(const QString &outsideLabLocation)
{
    updateEntryCopies();
    showPage(cvn::showOutsideLabPage(outsideLabLocation) ? Page::OutsideLab : Page::NewEntry);
}
