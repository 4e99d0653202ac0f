// The "Enter Information" page: the inner page control pcInfo with the outside-lab entry,
// the new flow sheet entry, complications (filled with the visit entry) and the hidden
// page shown once an entry is complete.
#pragma once

#include <QWidget>

class QLabel;
class QTabWidget;

class TfraEnterInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TfraEnterInfo(QWidget *parent = nullptr);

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
