// The program's own help window: the help file beside the program in a text browser, its
// topics listed beside it. It needs no desktop viewer. Each tab's help keyword is a topic
// (an anchor of the file) that F1 on the tab opens.
#pragma once

#include <QDialog>

class QListWidget;
class QTextBrowser;

namespace cvn {

// The anchor of a help keyword: the keyword without its blanks ("Patient Preferences" is
// "PatientPreferences").
QString helpAnchorFor(const QString &keyword);

} // namespace cvn

class TfrmHelp : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmHelp(QWidget *parent = nullptr);

    // Shows the file (loaded once) at the anchor, or at its start for an empty anchor.
    void showTopic(const QString &file, const QString &anchor);

private:
    void load(const QString &file);
    void lstContentsActivated();

    QListWidget *lstContents = nullptr;
    QTextBrowser *txtHelp = nullptr;
    QString m_file;
};
