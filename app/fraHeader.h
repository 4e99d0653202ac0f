// The header panel of the main window (pnlTop): the patient's name and SSN, the last INR,
// the primary indication with its code, the INR goal range with its "Set Other Goal
// Range" group, and the clinic. The record load fills the patient's part; the window
// wires the choices to the clinic, indication and goal rules.
#pragma once

#include <QFrame>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TQN508StaticText;
class TQXComboBox;

class TfraHeader : public QFrame
{
    Q_OBJECT

public:
    explicit TfraHeader(QWidget *parent = nullptr);

    TQN508StaticText *lblPname;
    TQN508StaticText *lblSSN;
    QLabel *lblINRcap;
    TQN508StaticText *lblINRval;
    TQN508StaticText *lblINRdt;

    QLabel *lblAutoPrimIndicCap;
    TQN508StaticText *lblAutoPrimIndic;
    QLabel *lblAutoSecIndicCap;
    TQN508StaticText *lblAutoSecIndic;
    QLabel *lblIndication;
    TQXComboBox *cbxIndic;
    QLabel *lblICD9;
    QLineEdit *edtICD9;

    QLabel *lblGoal;
    QComboBox *cbxINRGoal;
    QGroupBox *gbxINRset;
    QLineEdit *edtMin;
    QLineEdit *edtMax;
    QPushButton *btnNGOK;
    QPushButton *btnNGClose;
    QGroupBox *gbxContactInfo;

    QLabel *lblSite;
    TQXComboBox *cbxSite;

    // The static texts and read-only displays, for the tab stops a screen reader needs.
    QList<QWidget *> staticTexts() const;
};
