// The broker's error numbers: Winsock's for socket failures (the platform's errno values are
// translated here, in one table, so every code and text the broker reports holds), and the
// broker's own from 20001.
#pragma once

#include "broker/brokertypes.h"

#include <QString>

namespace cvn {

// errno -> Winsock number (an errno without a counterpart is passed on as it is).
int winsockCodeOfErrno(int error);
// getaddrinfo's result -> Winsock number (EAI_SYSTEM reads errno).
int winsockCodeOfAddrInfo(int error);
// The text of a code: the table's, "No error code returned" for 0, else the number.
QString brokerErrorText(int code);
// The broker error for an action and a code, with the message
// "Error encountered.\r\nFunction was: <action>\r\nError was: <text>".
EBrokerError makeBrokerError(const QString &action, int code);

// The error means the connection itself is gone (network down or reset, aborted, not
// connected, shut down, or closed by the server), not a call that failed on a live one.
bool isConnectionLost(const EBrokerError &error);

} // namespace cvn
