// The broker's error and its login and user records, shared by the transport, the
// connection component, the sign-on and the call layer.
#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

// A broker failure: Code is a number of the broker's error table (Winsock numbers,
// 20001 and up for the broker's own), Action what was being done (or the server's error
// text for 20002), Mnemonic the table's text for the code.
class EBrokerError : public std::exception
{
public:
    EBrokerError(QString message, int code, QString action, QString mnemonic)
        : Message(std::move(message))
        , Action(std::move(action))
        , Code(code)
        , Mnemonic(std::move(mnemonic))
        , m_what(Message.toUtf8())
    { }

    const char *what() const noexcept override { return m_what.constData(); }

    QString Message;
    QString Action;
    int Code = 0;
    QString Mnemonic;

private:
    QByteArray m_what;
};

enum class TLoginMode { lmAVCodes, lmAppHandle, lmSSOi };

class TTesselLogin
{
public:
    TLoginMode Mode = TLoginMode::lmAVCodes;
    QString AccessCode;
    QString VerifyCode;
    QString LogInHandle;
    QString NTToken;
    QString Division;
    QStringList DivList;
    bool MultiDivision = false;
    bool PromptDivision = false;
    QString DUZ;
    QString ErrorText;
    bool IsProductionAccount = false;
    QString DomainName;
    std::function<void(TTesselLogin &)> OnFailedLogin;

    // Codes are secrets: they are dropped as soon as the sign-on no longer needs them.
    void forgetCodes()
    {
        AccessCode.fill(u' ');
        AccessCode.clear();
        VerifyCode.fill(u' ');
        VerifyCode.clear();
    }
};

class TTesselUser
{
public:
    QString DUZ;
    QString Name;
    QString StandardName;
    QString Division;
    QString Title;
    QString ServiceSection;
    QString Language;
    QString DTime;
    QString VerifyCodeChngd;
    QString Vpid;
};
