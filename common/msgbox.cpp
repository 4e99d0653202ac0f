/*
 * Hands each box to the installed presenter, or without one prints it and answers as its default
 * button would.
 */
#include "common/msgbox.h"

#include <cstdio>

namespace cvn {

namespace {

// Not owned or deleted here, so a presenter must outlive its installation.
MessageBoxPresenter *g_presenter = nullptr;

} // namespace

MessageBoxPresenter *setMessageBoxPresenter(MessageBoxPresenter *presenter)
{
    MessageBoxPresenter *previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

MessageBoxPresenter *messageBoxPresenter()
{
    return g_presenter;
}

int defaultAnswer(unsigned flags)
{
    // Short rows repeat their first button, so a default past the last button gives the first.
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK}, // MB_OK
        {IDOK, IDCANCEL, IDOK}, // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE}, // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL}, // MB_YESNOCANCEL
        {IDYES, IDNO, IDYES}, // MB_YESNO
        {IDRETRY, IDCANCEL, IDRETRY}, // MB_RETRYCANCEL
    };
    const unsigned type = flags & MB_TYPEMASK;
    const unsigned def = (flags & MB_DEFMASK) >> 8;
    // Both masks let through values up to 15, so they are checked before indexing. Flags 0x104
    // give row 4, column 1: IDNO.
    if (type > MB_RETRYCANCEL || def > 2)
        return IDOK;
    return buttons[type][def];
}

} // namespace cvn

int ShowMsgBox(const QString &text, const QString &caption, unsigned flags)
{
    flags |= MB_TOPMOST;
    if (cvn::MessageBoxPresenter *presenter = cvn::messageBoxPresenter())
        return presenter->present(text, caption, flags);
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    return cvn::defaultAnswer(flags);
}
