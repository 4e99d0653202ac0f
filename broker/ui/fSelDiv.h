// The division choice for users who work in more than one division.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPushButton;

// "Select Division". Accepted with a division chosen; chosenDivision() is its number.
class TSelDivForm : public QDialog
{
    Q_OBJECT
public:
    // divisionLines: one line per division, piece 2 name, piece 3 number, piece 4 "1" for
    // the user's default.
    explicit TSelDivForm(const QStringList &divisionLines, QWidget *parent = nullptr);

    QString chosenDivision() const { return m_chosen; }

private:
    void btnOKClick();
    void btnHelpClick();

    QListWidget *DivListBox;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnHelp;
    QString m_chosen;
};
