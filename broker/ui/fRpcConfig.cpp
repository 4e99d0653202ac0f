/*
 * Lets the user pick a server entry and hands its server, port and SSH user back through
 * GetServerInfo. With two or more known entries that function runs TrpcConfig, whose rows keep the
 * stored entry line as item data; selecting a row fills the panels and asks for the address.
 * ServerAddressLookup runs one host lookup at a time and answers through a signal, sometimes
 * before lookUp returns. New opens TfrmAddServer, passes the entry to AddUserServer and selects
 * it. The results are copied when OK is pressed, because closing the window clears its widgets.
 */
#include "broker/ui/fRpcConfig.h"

#include "broker/ui/serverentries.h"
#include "common/msgbox.h"
#include "common/pieces.h"
#include "controls/qn508accessibilitymanager.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cvn {

// A window closed in the middle of a lookup must take back the wait cursor as well, or the whole
// application would keep it.
ServerAddressLookup::~ServerAddressLookup()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    restoreCursor();
}

// Answers at once, inside this call, for an empty name, a literal address or a lookup already
// under way; otherwise the answer comes later from lookedUp. A name turned away as busy is not
// queued: the receiver has to ask again, as TrpcConfig::addressFound does.
void ServerAddressLookup::lookUp(const QString &name)
{
    if (name.isEmpty()) {
        Q_EMIT addressFound(name, kAddressNoName);
        return;
    }
    if (IsLiteralAddress(name)) {
        Q_EMIT addressFound(name, name);
        return;
    }
    if (busy()) {
        Q_EMIT addressFound(name, kAddressBusy);
        return;
    }
    // The override cursor is application-wide and stacked. It is set only when nobody else has set
    // one, and m_cursorSet remembers that this object has one to restore.
    if (!QApplication::overrideCursor()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorSet = true;
    }
    m_name = name;
    m_lookupId = QHostInfo::lookupHost(name, this, &ServerAddressLookup::lookedUp);
}

void ServerAddressLookup::lookedUp(const QHostInfo &info)
{
    // The id is reset before the signal goes out, because a receiver may call lookUp again from
    // its slot and would be told "busy" if the finished lookup still counted.
    m_lookupId = -1;
    restoreCursor();
    Q_EMIT addressFound(m_name, AddressTextOf(info));
}

void ServerAddressLookup::restoreCursor()
{
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
}

} // namespace cvn

TfrmAddServer::TfrmAddServer(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmAddServer"));
    setWindowTitle(QStringLiteral("Add Server"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    edtAddress = new QLineEdit(this);
    edtAddress->setObjectName(QStringLiteral("edtAddress"));
    edtAddress->setToolTip(
        QStringLiteral("Enter Server Address, either as Server Name or IP Address"));
    edtPortNumber = new QLineEdit(this);
    edtPortNumber->setObjectName(QStringLiteral("edtPortNumber"));
    edtPortNumber->setToolTip(QStringLiteral("Enter the Port Number to use for this server"));
    // Text such as "0" or an empty field is not acceptable input to this validator, which is what
    // updateOk tests.
    edtPortNumber->setValidator(new QIntValidator(1, 65535, edtPortNumber));
    edtSSHusername = new QLineEdit(this);
    edtSSHusername->setObjectName(QStringLiteral("edtSSHusername"));

    auto *sshRow = new QHBoxLayout;
    sshRow->addWidget(edtSSHusername);
    sshRow->addWidget(new QLabel(QStringLiteral("(xxxtessel)"), this));
    auto *sshLabel = new QLabel(QStringLiteral("&SSH User:"), this);
    sshLabel->setBuddy(edtSSHusername);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Address:"), edtAddress);
    form->addRow(QStringLiteral("&Port:"), edtPortNumber);
    form->addRow(sshLabel, sshRow);
    edtAddress->setMinimumWidth(200);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The edits are named by their labels; Enter on a focused Cancel cancels.
    new TQN508AccessibilityManager(this);
    cvn::enterPressesFocusedButtons(this);

    connect(edtAddress, &QLineEdit::textChanged, this, &TfrmAddServer::updateOk);
    connect(edtPortNumber, &QLineEdit::textChanged, this, &TfrmAddServer::updateOk);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both fields start empty and no textChanged has come yet, so this call is what disables OK at
    // the start.
    updateOk();
}

QString TfrmAddServer::address() const
{
    return edtAddress->text().trimmed();
}

QString TfrmAddServer::port() const
{
    return edtPortNumber->text().trimmed();
}

QString TfrmAddServer::sshUser() const
{
    return edtSSHusername->text().trimmed();
}

// Comma and equals sign are refused in the address because they separate the parts of an entry
// line, server,port=sshuser. An address "a,b" would be cut to "a" when piece 1 is taken. An
// address of blanks counts as empty, since address() trims.
void TfrmAddServer::updateOk()
{
    // An entry without an address or a usable port could only fail later, at connect.
    btnOK->setEnabled(!address().isEmpty() && edtPortNumber->hasAcceptableInput()
                      && !address().contains(u',') && !address().contains(u'='));
}

TrpcConfig::TrpcConfig(const QStringList &entries, QWidget *parent)
    : QDialog(parent)
    , m_lookup(new cvn::ServerAddressLookup(this))
{
    setObjectName(QStringLiteral("TrpcConfig"));
    setWindowTitle(QStringLiteral("Connect To"));
    // CustomizeWindowHint drops the default title bar controls, so the window is meant to be left
    // through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowStaysOnTopHint);

    cboServer = new QComboBox(this);
    cboServer->setObjectName(QStringLiteral("cboServer"));
    cboServer->setToolTip(QStringLiteral("Choose a Server Name"));
    cboServer->setEditable(false);
    cboServer->setMinimumContentsLength(24);

    const auto panel = [this](const QString &name) {
        auto *label = new QLabel(this);
        label->setObjectName(name);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(60);
        return label;
    };
    pnlPort = panel(QStringLiteral("pnlPort"));
    pnlSSHUsername = panel(QStringLiteral("pnlSSHUsername"));
    pnlAddress = panel(QStringLiteral("pnlAddress"));
    // The value panels are heard with their captions and what they show ("Port 9200").
    m_access = new TQN508AccessibilityManager(this);
    m_access->setAccessibleText(cboServer, QStringLiteral("Server"), cboServer->toolTip());
    const struct
    {
        QLabel *value;
        const char *caption;
    } values[] = {{pnlPort, "Port:"}, {pnlSSHUsername, "SSH User:"}, {pnlAddress, "Address:"}};
    for (const auto &v : values) {
        // The closure outlives this constructor, so it holds its own copy of the label pointer and
        // caption. It reads the label's text when called, which is why the code that fills the
        // panels calls refresh() afterwards.
        m_access->setValueName(v.value, [v]() {
            return cvn::spokenValue(QString::fromLatin1(v.caption), v.value->text());
        });
    }
    for (QLabel *value : {pnlPort, pnlSSHUsername, pnlAddress})
        value->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnNew = new QPushButton(QStringLiteral("&New"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    for (QPushButton *b : {btnCancel, btnNew, btnHelp})
        b->setAutoDefault(false);

    // OK is the default; Enter on a focused Cancel, New or Help presses that one.
    cvn::enterPressesFocusedButtons(this);
    auto *grid = new QGridLayout;
    auto *serverLabel = new QLabel(QStringLiteral("&Server:"), this);
    serverLabel->setBuddy(cboServer);
    grid->addWidget(serverLabel, 0, 0);
    grid->addWidget(cboServer, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Port:"), this), 1, 0);
    grid->addWidget(pnlPort, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("SSH User:"), this), 1, 2);
    grid->addWidget(pnlSSHUsername, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Address:"), this), 2, 0);
    grid->addWidget(pnlAddress, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnNew);
    buttons->addWidget(btnHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(358, 139);

    // The rows go in before the signals are connected, so filling the list starts no lookups.
    for (const QString &line : entries)
        addEntry(line);
    // Stays disabled until cboServerClick finds a selected row; with an empty list it is never
    // enabled from here.
    btnOk->setEnabled(false);

    connect(cboServer, &QComboBox::currentIndexChanged, this, &TrpcConfig::cboServerClick);
    connect(cboServer, &QComboBox::activated, this, &TrpcConfig::cboServerClick);
    connect(btnOk, &QPushButton::clicked, this, &TrpcConfig::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNew, &QPushButton::clicked, this, &TrpcConfig::btnNewClick);
    connect(btnHelp, &QPushButton::clicked, this, &TrpcConfig::btnHelpClick);
    connect(m_lookup, &cvn::ServerAddressLookup::addressFound, this, &TrpcConfig::addressFound);

    // The first row added to an empty combo box already became current, so setCurrentIndex(0)
    // emits no signal and the panels have to be filled by a direct call.
    if (cboServer->count() > 0) {
        cboServer->setCurrentIndex(0);
        cboServerClick();
    }
}

QString TrpcConfig::selectedServer() const
{
    // Parses the stored line in the item data, not the shown text, which may lack its trailing
    // "=".
    return cvn::ParseServerEntry(cboServer->currentData().toString()).server;
}

// Duplicates are found by the whole stored line: "host,9200=" and "host,9200=joe" are two rows,
// while a second "host,9200=" returns the row of the first. The stored "host,9200=" is shown as
// "host,9200".
int TrpcConfig::addEntry(const QString &line)
{
    const int known = cboServer->findData(line);
    if (known >= 0)
        return known;
    // The list shows the entry as stored, without the "=" of an entry with no SSH user.
    QString shown = line;
    if (shown.endsWith(u'='))
        shown.chop(1);
    cboServer->addItem(shown, line);
    return cboServer->count() - 1;
}

// Connected to two signals, so one choice by the user can run it twice; it must stay harmless to
// repeat. The index is -1 when the list has been cleared.
void TrpcConfig::cboServerClick()
{
    if (cboServer->currentIndex() < 0)
        return;
    const cvn::ServerEntry entry = cvn::ParseServerEntry(cboServer->currentData().toString());
    pnlPort->setText(entry.port);
    pnlSSHUsername->setText(entry.sshUser);
    // Cleared before lookUp, not after: the answer can arrive during that call and would be wiped.
    pnlAddress->clear();
    m_access->refresh();
    m_lookup->lookUp(entry.server);
    btnOk->setEnabled(true);
}

// Suppose A is being resolved when the user selects B. B is answered as busy and that text is
// shown; when the answer for A arrives it no longer matches the selection, so B is looked up now.
// The name check keeps A's address from appearing beside B.
void TrpcConfig::addressFound(const QString &name, const QString &text)
{
    if (name == selectedServer()) {
        pnlAddress->setText(text);
        m_access->refresh();
        return;
    }
    // The answer for a server that is no longer selected: ask for the one that is.
    if (!m_lookup->busy() && cboServer->currentIndex() >= 0)
        m_lookup->lookUp(selectedServer());
}

// Copies the choice into members before accept(), since done() empties the list and the panels.
// The callers read server(), port() and sshUser() only after that.
void TrpcConfig::btnOkClick()
{
    if (cboServer->currentIndex() < 0)
        return;
    m_server = Piece(cboServer->currentData().toString(), u',', 1);
    m_port = pnlPort->text();
    m_sshUser = pnlSSHUsername->text();
    accept();
}

void TrpcConfig::btnNewClick()
{
    TfrmAddServer add(this);
    if (add.exec() != QDialog::Accepted)
        return;
    cvn::AddUserServer(add.address(), add.port(), add.sshUser());
    const QString line = cvn::ServerEntryLine(add.address(), add.port(), add.sshUser());
    // An entry that is already listed gives back its existing row. If that row is current, no
    // index change is signalled, so the click handler is called directly.
    cboServer->setCurrentIndex(addEntry(line));
    cboServerClick();
}

void TrpcConfig::btnHelpClick()
{
    ShowMsgBox(QStringLiteral("Choose the server to connect to and click OK. Click New to add "
                              "a server that is not in the list; it is kept for your next "
                              "sign-on."),
               windowTitle(), MB_OK | MB_ICONINFORMATION);
}

// Clearing the list moves the index to -1 and runs cboServerClick, which returns at once for that.
// The chosen values survive in m_server, m_port and m_sshUser.
void TrpcConfig::done(int result)
{
    QDialog::done(result);
    cboServer->clear();
    pnlPort->clear();
    pnlSSHUsername->clear();
    pnlAddress->clear();
}

int GetServerInfo(QString &server, QString &port, QString &sshUser)
{
    const QStringList entries = cvn::KnownServers();
    if (entries.size() < 2) {
        // value(0) yields an empty string instead of failing when the list is empty, so that case
        // also goes through the parser and returns 1.
        const cvn::ServerEntry entry = cvn::ParseServerEntry(entries.value(0));
        server = entry.server;
        port = entry.port;
        sshUser = entry.sshUser;
        return 1;
    }
    TrpcConfig dialog(entries);
    dialog.raise();
    dialog.activateWindow();
    // On a cancel the three output strings keep what the caller had in them.
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    server = dialog.server();
    port = dialog.port();
    sshUser = dialog.sshUser();
    return 1;
}
