// The look of the sign-on windows, kept per user under "Software\Tessel\Signon", and the
// rules that turn it into a window's place and size. Widget-free: the windows read and
// write widgets, these functions decide.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace cvn {

// The stored texts as they stand (empty: not stored).
struct SignonSettings
{
    QString pos; // "SignonPos": mode ^ top ^ left
    QString siz; // "SignonSiz": mode ^ width ^ height
    QString backClr; // "IntroBackClr": colour as integer
    QString textFont; // "IntroTextFont": font name ^ size
    QString textClr; // "IntroTextClr": colour as integer
    QString textStyle; // "IntroTextStyle": letters of "BIUS"

    bool operator==(const SignonSettings &o) const
    {
        return pos == o.pos && siz == o.siz && backClr == o.backClr && textFont == o.textFont
            && textClr == o.textClr && textStyle == o.textStyle;
    }
    bool operator!=(const SignonSettings &o) const { return !(*this == o); }
};

SignonSettings ReadSignonSettings();

// One registry change: the value written, or removed when remove is set.
struct SettingChange
{
    QString name;
    QString value;
    bool remove = false;

    bool operator==(const SettingChange &o) const
    {
        return name == o.name && value == o.value && remove == o.remove;
    }
};

// Each value that differs between before and after is written, or removed when it equals
// the default (so a user who goes back to the defaults leaves nothing behind).
QList<SettingChange> SignonSettingChanges(const SignonSettings &before, const SignonSettings &after,
                                          const SignonSettings &defaults);
void ApplySettingChanges(const QList<SettingChange> &changes);
// Removes all six values.
void DeleteSignonSettings();

// Where a sign-on window goes when it opens.
struct SignonPlacement
{
    bool maximised = false;
    // The intro text's point size for a maximised window; 0 keeps the stored font.
    int introFontSize = 0;
    QRect geometry; // client geometry when not maximised
};

// The intro font size of a maximised window on a screen this wide.
int LargeScreenIntroFontSize(int screenWidth);

// A screen narrower than 800 pixels maximises the window. Otherwise a size mode other
// than "0" takes width and height from the setting (the design size when they are not
// numbers) and a position mode other than "0" takes top and left (the screen centre when
// they are not numbers). A remembered place that would leave the window wholly off the
// screen is dropped for the centre, so a window never opens where nobody can see it.
SignonPlacement SignonWindowPlacement(const SignonSettings &settings, QSize designSize,
                                      QRect screen);

// The stored form of a position or size choice: "0" for index 0, else
// index ^ first ^ second.
QString PlacementValue(int index, int first, int second);
// The mode piece of a stored position or size as a choice index 0..2 (0 when unknown).
int PlacementIndex(const QString &stored);

// The settings after a window closed with this geometry: values whose mode is "2" take
// the window's current place and size.
SignonSettings RememberedOnClose(const SignonSettings &settings, QRect geometry);

// The intro text's font and colours, read from the settings.
struct IntroLook
{
    QString fontName; // empty: the default font
    int fontSize = 0; // 0: the default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::optional<unsigned> backColor; // Windows colour value 0x00BBGGRR; none: default
    std::optional<unsigned> textColor;
};

IntroLook IntroLookOf(const SignonSettings &settings);
QString FontValue(const QString &name, int size);
QString StyleValue(bool bold, bool italic, bool underline, bool strikeOut);
QString ColorValue(unsigned windowsColor);

} // namespace cvn
