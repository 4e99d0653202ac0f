// The "Flowsheet" page: past visits with their comments (filled with the flowsheet).
#pragma once

#include <QWidget>

class TfraFlowsheet : public QWidget
{
    Q_OBJECT

public:
    explicit TfraFlowsheet(QWidget *parent = nullptr);
};
