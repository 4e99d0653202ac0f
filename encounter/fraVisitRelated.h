// The "Visit Related To" frame: a Yes and a No box for each of the eight service-connection
// and exposure questions, enabled as the server allows them and kept consistent by the
// rules of visitrelatedrules.h, which this frame shows.
#pragma once

#include "encounter/visitrelatedrules.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;

class TfraVisitRelated : public QWidget
{
    Q_OBJECT

public:
    explicit TfraVisitRelated(QWidget *parent = nullptr);

    void InitAllow(const TSCConditions &SCCond);
    void InitRelated(const TDSNData &DSNData);
    void GetRelated(TDSNData &DSNData) const;

    // chkSCYes is checked (the OK check leaves the exposures open then).
    bool scYesChecked() const;
    // Focus to the first box that takes it, in the order of the rows.
    void focusFirstBox();

private:
    // A box changed by the user: the rules run with it as sender.
    void chkClick(QCheckBox *sender, bool checked);
    // The boxes show the rules' state.
    void showBoxes();
    QCheckBox *box(cvn::RelatedBox which) const;

    QGroupBox *gbVisitRelatedTo = nullptr;
    QLabel *lblSCYes = nullptr;
    QLabel *lblSCNo = nullptr;
    // Yes and No of each question in the fixed order (SC, AO, ... SHAD).
    std::array<QCheckBox *, cvn::kSCBoxCount> m_boxes {};
    cvn::VisitRelatedBoxes m_rules;
};
