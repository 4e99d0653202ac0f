/*
 * Shows a fixed-width modal box describing one executable file. The constructor reads the file's
 * version values, build time and CRC once, turns them into texts through makeAboutTexts(), and
 * lays the widgets out in a grid; showEvent() then scrolls the two text boxes to their start,
 * centres the box and sets the focus. Execute() creates the box on the stack for the running
 * program, so it is gone when the call returns.
 */
#include "app/shell/fAbout.h"

#include "app/shell/abouttexts.h"
#include "app/shell/logo.h"
#include "common/filecrc.h"
#include "common/fileversion.h"
#include "controls/qn508accessibilitymanager.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>

namespace {

// A QLabel takes no focus and offers no selection by default; these two settings let the user
// reach the text with Tab and copy it.
QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    l->setFocusPolicy(Qt::StrongFocus);
    return l;
}

QPlainTextEdit *memo(QWidget *parent, const char *name, const QString &text)
{
    auto *m = new QPlainTextEdit(text, parent);
    m->setObjectName(QLatin1String(name));
    m->setReadOnly(true);
    m->setMaximumHeight(60);
    return m;
}

void toStart(QPlainTextEdit *edit)
{
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::Start);
    edit->setTextCursor(cursor);
}

} // namespace

TfrmAboutCVN::TfrmAboutCVN(const QString &executable, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAboutCVN"));
    setWindowTitle(QStringLiteral("About Corvane"));
    // The lambda's reference to executable is needed only during this call, as the result is plain
    // strings.
    const cvn::AboutTexts texts = cvn::makeAboutTexts(
        [&executable](const QString &name) { return FileVersionValue(executable, name); },
        cvn::FileBuildTime(executable), FileCrc32(executable));

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(cvn::corvaneLogo(72));
    lblProductName = label(this, "lblProductName", texts.lblProductName);
    QFont big = lblProductName->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    lblProductName->setFont(big);
    lblFileVersion = label(this, "lblFileVersion", texts.lblFileVersion);
    lblCompanyName = label(this, "lblCompanyName", texts.lblCompanyName);
    lblFileDescription = label(this, "lblFileDescription", texts.lblFileDescription);
    lblInternalName = label(this, "lblInternalName", texts.lblInternalName);
    lblOriginalFileName = label(this, "lblOriginalFileName", texts.lblOriginalFileName);
    lblComments = label(this, "lblComments", texts.lblComments);
    lblComments->setWordWrap(true);
    lblCRC = label(this, "lblCRC", texts.lblCRC);
    lblLegalCopyright = memo(this, "lblLegalCopyright", texts.lblLegalCopyright);
    lbl508Notice = memo(this, "lbl508Notice", cvn::accessibilityStatement());
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // The labels are read by their texts; the two text boxes and the picture need names.
    auto *access = new TQN508AccessibilityManager(this);
    access->setAccessibleText(imgLogo, QStringLiteral("Corvane logo"));
    access->setAccessibleText(lblLegalCopyright, QStringLiteral("Copyright"));
    access->setAccessibleText(lbl508Notice, QStringLiteral("Accessibility statement"));

    auto *grid = new QGridLayout(this);
    // The logo spans the first three rows of column 0; the texts fill column 1 from row 0.
    grid->addWidget(imgLogo, 0, 0, 3, 1, Qt::AlignTop);
    int row = 0;
    for (QWidget *w :
         {static_cast<QWidget *>(lblProductName), static_cast<QWidget *>(lblFileVersion),
          static_cast<QWidget *>(lblCompanyName), static_cast<QWidget *>(lblFileDescription),
          static_cast<QWidget *>(lblInternalName), static_cast<QWidget *>(lblOriginalFileName),
          static_cast<QWidget *>(lblComments), static_cast<QWidget *>(lblCRC),
          static_cast<QWidget *>(lblLegalCopyright), static_cast<QWidget *>(lbl508Notice)})
        grid->addWidget(w, row++, 1);
    // After the loop row is 10, one past the ten texts, so the button lands beneath them.
    grid->addWidget(cmdOK, row, 1, Qt::AlignRight);
    setFixedWidth(420);
}

void TfrmAboutCVN::showEvent(QShowEvent *event)
{
    toStart(lblLegalCopyright);
    toStart(lbl508Notice);
    QDialog::showEvent(event);
    // The available area leaves out the taskbar. A frame of 420 by 400 in an area of 1920 by 1040
    // starting at (0, 0) gets its top left corner at (750, 320).
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The labels accept the focus too, so OK is given it explicitly and the keyboard can close the
    // box at once.
    cmdOK->setFocus(Qt::OtherFocusReason);
}

void TfrmAboutCVN::Execute(QWidget *owner)
{
    TfrmAboutCVN box(QCoreApplication::applicationFilePath(), owner);
    box.exec();
}
