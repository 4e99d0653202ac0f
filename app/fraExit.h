// The "Exit" page: next draw date, labs, letters, notes, encounter data and visit completion
// (filled with the visit completion).
#pragma once

#include <QWidget>

class TfraExit : public QWidget
{
    Q_OBJECT

public:
    explicit TfraExit(QWidget *parent = nullptr);
};
