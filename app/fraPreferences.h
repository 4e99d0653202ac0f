// The "Pt Preferences" page: the patient's preferences and background (filled with the
// preferences).
#pragma once

#include <QWidget>

class TfraPreferences : public QWidget
{
    Q_OBJECT

public:
    explicit TfraPreferences(QWidget *parent = nullptr);
};
