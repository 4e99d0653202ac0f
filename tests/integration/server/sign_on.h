// The sign-on of a process test's client: connect, the connect message, the codes and the
// clinic's context, each step checked (a failed step fails the test on its own). The
// caller scrambles codes and context with its own pair of table rows.
#pragma once

#include "raw_client.h"

#include <gtest/gtest.h>

namespace rawclient {

inline constexpr char kClinicContext[] = "QXKT ANTICOAGULATION CONTEXT";

inline void signOn(Client &c, quint16 port, const QByteArray &scrambledCodes,
                   const QByteArray &scrambledContext)
{
    ASSERT_TRUE(c.open(port));
    ASSERT_TRUE(c.connectMessage());
    const Reply av = c.call("PBS AV CODE", literal(scrambledCodes));
    ASSERT_GT(av.data.split('\r').value(0).toInt(), 0) << av.data.toStdString();
    ASSERT_EQ(c.call("ZRQ CREATE CONTEXT", literal(scrambledContext)).data, "1");
}

} // namespace rawclient
