// The "Demographics" page: the INR chart and statistics (filled with the record load), the
// reminder, and the instructions shown for a new patient (pnlNewPt).
#pragma once

#include <QWidget>

class QFrame;

class TfraDemographics : public QWidget
{
    Q_OBJECT

public:
    explicit TfraDemographics(QWidget *parent = nullptr);

    QFrame *pnlNewPt;

Q_SIGNALS:
    // A mouse press on the page (the main window leaves stay-on-top).
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
