// Choosing the server to connect to: the "Connect To" window, the "Add Server" dialog and
// the lookup that shows a server's address.
#pragma once

#include <QDialog>
#include <QObject>
#include <QStringList>

class QComboBox;
class QHostInfo;
class QLabel;
class QLineEdit;
class QPushButton;
class TQN508AccessibilityManager;

// 1 when a server was chosen (server, port and SSH user handed back), 2 when the user
// cancelled. One known server is taken without asking.
int GetServerInfo(QString &server, QString &port, QString &sshUser);

namespace cvn {

// Resolves server names without blocking the window: the text to show arrives through
// addressFound, at once for names that need no lookup.
class ServerAddressLookup : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ServerAddressLookup() override;

    void lookUp(const QString &name);
    bool busy() const { return m_lookupId >= 0; }

Q_SIGNALS:
    void addressFound(const QString &name, const QString &text);

private:
    void lookedUp(const QHostInfo &info);
    void restoreCursor();

    int m_lookupId = -1;
    QString m_name;
    bool m_cursorSet = false;
};

} // namespace cvn

// "Add Server": a server's address, port and SSH user name.
class TfrmAddServer : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddServer(QWidget *parent = nullptr);

    QString address() const;
    QString port() const;
    QString sshUser() const;

private:
    void updateOk();

    QLineEdit *edtAddress;
    QLineEdit *edtPortNumber;
    QLineEdit *edtSSHusername;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};

// "Connect To": the known servers to choose from.
class TrpcConfig : public QDialog
{
    Q_OBJECT
public:
    // entries: lines server,port=sshuser.
    explicit TrpcConfig(const QStringList &entries, QWidget *parent = nullptr);

    QString server() const { return m_server; }
    QString port() const { return m_port; }
    QString sshUser() const { return m_sshUser; }

    void done(int result) override;

private:
    void cboServerClick();
    void btnOkClick();
    void btnNewClick();
    void btnHelpClick();
    void addressFound(const QString &name, const QString &text);
    QString selectedServer() const;
    // Lists an entry once; its row.
    int addEntry(const QString &line);

    QComboBox *cboServer;
    QLabel *pnlPort;
    QLabel *pnlSSHUsername;
    QLabel *pnlAddress;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QPushButton *btnNew;
    QPushButton *btnHelp;
    cvn::ServerAddressLookup *m_lookup;
    TQN508AccessibilityManager *m_access = nullptr;

    QString m_server;
    QString m_port;
    QString m_sshUser;
};
