/*
 * Keeps the one installed SignonUi pointer; setting it returns the previous one.
 */
#include "broker/signonui.h"

namespace cvn {

namespace {

SignonUi *g_signonUi = nullptr;

} // namespace

SignonUi *setSignonUi(SignonUi *ui)
{
    SignonUi *previous = g_signonUi;
    g_signonUi = ui;
    return previous;
}

SignonUi *signonUi()
{
    return g_signonUi;
}

} // namespace cvn
