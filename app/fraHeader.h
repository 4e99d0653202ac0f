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

    TQN508StaticText *lblPname = nullptr;
    TQN508StaticText *lblSSN = nullptr;
    QLabel *lblINRcap = nullptr;
    TQN508StaticText *lblINRval = nullptr;
    TQN508StaticText *lblINRdt = nullptr;

    QLabel *lblAutoPrimIndicCap = nullptr;
    TQN508StaticText *lblAutoPrimIndic = nullptr;
    QLabel *lblAutoSecIndicCap = nullptr;
    TQN508StaticText *lblAutoSecIndic = nullptr;
    QLabel *lblIndication = nullptr;
    TQXComboBox *cbxIndic = nullptr;
    QLabel *lblICD9 = nullptr;
    QLineEdit *edtICD9 = nullptr;

    QLabel *lblGoal = nullptr;
    QComboBox *cbxINRGoal = nullptr;
    QGroupBox *gbxINRset = nullptr;
    QLineEdit *edtMin = nullptr;
    QLineEdit *edtMax = nullptr;
    QPushButton *btnNGOK = nullptr;
    QPushButton *btnNGClose = nullptr;
    QGroupBox *gbxContactInfo = nullptr;

    QLabel *lblSite = nullptr;
    TQXComboBox *cbxSite = nullptr;

    // The static texts and read-only displays, for the tab stops a screen reader needs.
    QList<QWidget *> staticTexts() const;
};
