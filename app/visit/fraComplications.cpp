#include "app/visit/fraComplications.h"

#include "app/shell/visitsession.h"
#include "app/visit/visitwidgets.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using cvn::disableAll;
using cvn::named;
using cvn::setHint;
using cvn::visitButton;
using cvn::visitDatePicker;

TfraComplications::TfraComplications(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsComplications"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);

    auto *major = named(new QGroupBox(QStringLiteral("Major Bleed"), this), "gbxMajorBleed");
    auto *majorRows = new QVBoxLayout(major);
    majorRows->setContentsMargins(6, 0, 6, 2);
    majorRows->setSpacing(0);
    const struct
    {
        const char *name;
        const char16_t *caption;
        const char16_t *hint;
    } majorBoxes[] = {
        {"ckbMCDeath", u"Death", u"Major Bleeding Complication: Resulting in Death"},
        {"ckbMCR", u"Bleed into critical area or organ",
         u"Major Bleed into critical area or organ (e.g., Intracranial, Retroperitoneal, etc.)"},
        {"ckbMCH", u"Resulting in hospitalization",
         u"Major Bleeding Complication: Resulting in Hospitalization"},
        {"ckbMChgb", u"Drop in hemoglobin of 2gm/dl or more",
         u"Major Bleeding Complication: Drop in Hemoglobin of 2 milligrams per deciliter or more"},
        {"ckbMCtran", u"Requiring transfusion of 2 or more units",
         u"Major Bleeding Complication: Requiring transfusion of 2 or more units of blood"},
        {"ckbMCother", u"Other (add comment)", u"Other Major Bleeding Complication: add comment"},
    };
    for (const auto &b : majorBoxes) {
        auto *check = named(new QCheckBox(QString::fromUtf16(b.caption), major), b.name);
        setHint(check, QString::fromUtf16(b.hint));
        check->setAccessibleName(QStringLiteral("Major bleed: ") + QString::fromUtf16(b.caption));
        majorRows->addWidget(check);
        m_majorBleeds << check;
    }
    grid->addWidget(major, 0, 0, 2, 1, Qt::AlignTop);

    const QString minorText = QStringLiteral(
        "Minor Bleeding Complication: Any other (ecchymosis, epistaxis, hematuria, etc.) without a "
        "definable cause (i.e. hematuria r/t UTI, bruise r/t trauma, epistaxis r/t URI, etc.).");
    auto *minor = named(new QGroupBox(QStringLiteral("Minor Bleed"), this), "gbxMinorBleed");
    auto *minorRow = new QHBoxLayout(minor);
    minorRow->setContentsMargins(6, 0, 6, 2);
    ckbMinorC = named(new QCheckBox(minor), "ckbMinorC");
    setHint(ckbMinorC, minorText);
    ckbMinorC->setAccessibleName(QStringLiteral("Minor bleed"));
    memMinorC = named(new QPlainTextEdit(minorText, minor), "memMinorC");
    memMinorC->setReadOnly(true);
    memMinorC->setAccessibleName(QStringLiteral("Minor bleed description"));
    memMinorC->setFocusPolicy(Qt::NoFocus);
    minorRow->addWidget(ckbMinorC, 0, Qt::AlignTop);
    minorRow->addWidget(memMinorC, 1);
    grid->addWidget(minor, 0, 1);

    auto *thrombosis = named(new QGroupBox(QStringLiteral("Thrombosis"), this), "gbxThrombosis");
    auto *thrombosisRows = new QVBoxLayout(thrombosis);
    thrombosisRows->setContentsMargins(6, 0, 6, 2);
    thrombosisRows->setSpacing(0);
    auto *lblTT =
        named(new QLabel(QStringLiteral("Any recurrence of thromobotic event (DVT, PE, TIA, "
                                        "CVA, arterial thrombus)"),
                         thrombosis),
              "lblTT");
    lblTT->setWordWrap(true);
    ckbTT = named(new QCheckBox(QStringLiteral("Thrombotic event: EXPLAIN"), thrombosis), "ckbTT");
    thrombosisRows->addWidget(lblTT);
    thrombosisRows->addWidget(ckbTT);
    grid->addWidget(thrombosis, 1, 1);

    auto *dateRow = new QVBoxLayout;
    auto *dateLine = new QHBoxLayout;
    auto *lblComp = named(new QLabel(QStringLiteral("Date of complication:"), this), "lblComp");
    dtpComp = visitDatePicker(this, "dtpComp",
                              QStringLiteral("Enter the date when the complication occurred"));
    cvn::nameBy(lblComp, dtpComp);
    ckbCC = named(new QCheckBox(QStringLiteral("Complication Comment:"), this), "ckbCC");
    dateLine->addWidget(lblComp);
    dateLine->addWidget(dtpComp);
    dateLine->addStretch();
    dateRow->addLayout(dateLine);
    dateRow->addWidget(ckbCC);
    dateRow->addStretch();
    grid->addLayout(dateRow, 2, 0);

    gbxComments = named(new QGroupBox(QStringLiteral("Comments:"), this), "gbxComments");
    auto *comments = new QVBoxLayout(gbxComments);
    comments->setContentsMargins(6, 0, 6, 4);
    memMCother = named(new QPlainTextEdit(gbxComments), "memMCother");
    memMCother->setTabChangesFocus(true);
    memMCother->setAccessibleName(QStringLiteral("Complication comments"));
    comments->addWidget(memMCother);
    grid->addWidget(gbxComments, 2, 1);
    gbxComments->hide();

    auto *buttons = new QHBoxLayout;
    btnFileC = visitButton(this, "btnFileC", QStringLiteral("File complication and &EXIT"),
                           QStringLiteral("Click to file complication and exit program"));
    btnCCom =
        visitButton(this, "btnCCom", QStringLiteral("&File on completion"),
                    QStringLiteral("Click to file complication upon completion of the session"));
    btnXComp = visitButton(this, "btnXComp", QStringLiteral("&Cancel"),
                           QStringLiteral("Click to cancel complication entry"));
    btnXComp->setAccessibleName(QStringLiteral("Cancel complication entry"));
    buttons->addWidget(btnFileC);
    buttons->addWidget(btnCCom);
    buttons->addStretch();
    buttons->addWidget(btnXComp);
    grid->addLayout(buttons, 3, 0, 1, 2);

    lblARTReminder = named(new QLabel(QStringLiteral("Reminder: Enter any and all observed adverse "
                                                     "events into the Adverse Reaction Tracking "
                                                     "(ART) package using Calyx."),
                                      this),
                           "lblARTReminder");
    lblARTReminder->setWordWrap(true);
    grid->addWidget(lblARTReminder, 4, 0, 1, 2);
    grid->setRowStretch(2, 1);

    // The complication code, its comment and both filings come with the complications.
    for (QCheckBox *b : m_majorBleeds)
        b->setEnabled(false);
    disableAll({ckbMinorC, ckbTT, ckbCC, btnFileC, btnCCom, btnXComp});
}
