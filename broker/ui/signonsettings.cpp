/*
 * Turns the per-user sign-on texts from the registry into a window's placement and the intro
 * text's look, and back into texts to store. ReadSignonSettings yields a snapshot, which the
 * placement and look functions interpret without touching the registry, falling back to defaults
 * where a number can't be read. To save, a caller alters a copy of the snapshot, has
 * SignonSettingChanges compare it with the old one and the defaults, and hands the result to
 * ApplySettingChanges.
 */
#include "broker/ui/signonsettings.h"

#include "broker/registry.h"
#include "common/pieces.h"

namespace cvn {

namespace {

constexpr QLatin1String kPos("SignonPos");
constexpr QLatin1String kSiz("SignonSiz");
constexpr QLatin1String kBackClr("IntroBackClr");
constexpr QLatin1String kTextFont("IntroTextFont");
constexpr QLatin1String kTextClr("IntroTextClr");
constexpr QLatin1String kTextStyle("IntroTextStyle");

// Gives no value for empty, non-numeric or out-of-range text, so callers can tell a missing number
// from a stored 0.
std::optional<int> numberOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<unsigned> colorOf(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    // A colour is three bytes, so decimal 0 to 16777215 is accepted; anything else counts as no
    // colour and leaves the default in place.
    if (!ok || n < 0 || n > 0xFFFFFF)
        return std::nullopt;
    return static_cast<unsigned>(n);
}

} // namespace

SignonSettings ReadSignonSettings()
{
    const auto read = [](const QString &name) {
        return ReadRegData(RegRoot::CurrentUser, kSignonKey, name);
    };
    // The order must follow the field order of SignonSettings: the fields are all strings, so a
    // swapped pair would still compile.
    return {read(kPos),      read(kSiz),     read(kBackClr),
            read(kTextFont), read(kTextClr), read(kTextStyle)};
}

QList<SettingChange> SignonSettingChanges(const SignonSettings &before, const SignonSettings &after,
                                          const SignonSettings &defaults)
{
    QList<SettingChange> changes;
    const auto one = [&changes](const QString &name, const QString &was, const QString &now,
                                const QString &standard) {
        // An unchanged value is left alone even when it equals the default. With default "0",
        // going from "0" to "2^40^100" writes the value, and going back to "0" removes it.
        if (was == now)
            return;
        if (now == standard || now.isEmpty())
            changes.append({name, QString(), true});
        else
            changes.append({name, now, false});
    };
    one(kBackClr, before.backClr, after.backClr, defaults.backClr);
    one(kTextClr, before.textClr, after.textClr, defaults.textClr);
    one(kTextFont, before.textFont, after.textFont, defaults.textFont);
    one(kTextStyle, before.textStyle, after.textStyle, defaults.textStyle);
    one(kPos, before.pos, after.pos, defaults.pos);
    one(kSiz, before.siz, after.siz, defaults.siz);
    return changes;
}

void ApplySettingChanges(const QList<SettingChange> &changes)
{
    for (const SettingChange &c : changes) {
        if (c.remove)
            DeleteRegData(RegRoot::CurrentUser, kSignonKey, c.name);
        else
            WriteRegData(RegRoot::CurrentUser, kSignonKey, c.name, c.value);
    }
}

void DeleteSignonSettings()
{
    for (QLatin1String name : {kPos, kSiz, kBackClr, kTextFont, kTextClr, kTextStyle})
        DeleteRegData(RegRoot::CurrentUser, kSignonKey, name);
}

// Each limit is exclusive: 749 gives 10 and 750 gives 11. SignonWindowPlacement asks only for
// widths below 800, so it gets 9, 10 or 11.
int LargeScreenIntroFontSize(int screenWidth)
{
    if (screenWidth < 700)
        return 9;
    if (screenWidth < 750)
        return 10;
    if (screenWidth < 900)
        return 11;
    if (screenWidth < 1100)
        return 15;
    if (screenWidth < 1200)
        return 16;
    if (screenWidth < 1900)
        return 19;
    return 28;
}

SignonPlacement SignonWindowPlacement(const SignonSettings &settings, QSize designSize,
                                      QRect screen)
{
    SignonPlacement placement;
    // On a narrow screen the stored position and size are ignored altogether, and the intro font
    // size depends on the width alone.
    if (screen.width() < 800) {
        placement.maximised = true;
        placement.introFontSize = LargeScreenIntroFontSize(screen.width());
        placement.geometry = screen;
        return placement;
    }

    QSize size = designSize;
    // A setting that was never stored has an empty mode, not "0", so it passes this test; its
    // missing numbers then leave the design size standing.
    if (Piece(settings.siz, u'^', 1) != u"0") {
        const auto w = numberOf(Piece(settings.siz, u'^', 2));
        const auto h = numberOf(Piece(settings.siz, u'^', 3));
        if (w && h && *w > 0 && *h > 0)
            size = QSize(*w, *h);
    }

    // Centred only after the size is settled. A size of 800 by 600 on a 1920 by 1040 screen at the
    // origin lands at left 560, top 220.
    QRect centred(QPoint(0, 0), size);
    centred.moveCenter(screen.center());
    QRect geometry = centred;
    if (Piece(settings.pos, u'^', 1) != u"0") {
        const auto top = numberOf(Piece(settings.pos, u'^', 2));
        const auto left = numberOf(Piece(settings.pos, u'^', 3));
        if (top && left) {
            // The text holds top before left while moveTo takes left first, so "2^40^100" puts the
            // window at left 100, top 40.
            geometry.moveTo(*left, *top);
            // Any overlap with the screen is enough to keep the remembered place, so a partly
            // visible window stays where it was.
            if (!geometry.intersects(screen))
                geometry = centred;
        }
    }
    placement.geometry = geometry;
    return placement;
}

QString PlacementValue(int index, int first, int second)
{
    if (index <= 0)
        return QStringLiteral("0");
    return QString::number(index) + u'^' + QString::number(first) + u'^' + QString::number(second);
}

int PlacementIndex(const QString &stored)
{
    const auto mode = numberOf(Piece(stored, u'^', 1));
    if (!mode || *mode < 0 || *mode > 2)
        return 0;
    return *mode;
}

// Works on a copy and stores nothing; the caller saves the difference. With position "2^10^20" and
// a window now at top 150, left 300, the result is "2^150^300"; other modes keep their text.
SignonSettings RememberedOnClose(const SignonSettings &settings, QRect geometry)
{
    SignonSettings result = settings;
    if (Piece(settings.pos, u'^', 1) == u"2")
        result.pos = PlacementValue(2, geometry.top(), geometry.left());
    if (Piece(settings.siz, u'^', 1) == u"2")
        result.siz = PlacementValue(2, geometry.width(), geometry.height());
    return result;
}

IntroLook IntroLookOf(const SignonSettings &settings)
{
    IntroLook look;
    look.fontName = Piece(settings.textFont, u'^', 1).trimmed();
    // A size of zero or less is ignored, which covers the -1 that QFont reports as point size for
    // a font set in pixels.
    if (const auto size = numberOf(Piece(settings.textFont, u'^', 2)); size && *size > 0)
        look.fontSize = *size;
    const QString style = settings.textStyle.toUpper();
    look.bold = style.contains(u'B');
    look.italic = style.contains(u'I');
    look.underline = style.contains(u'U');
    look.strikeOut = style.contains(u'S');
    look.backColor = colorOf(settings.backClr);
    look.textColor = colorOf(settings.textClr);
    return look;
}

QString FontValue(const QString &name, int size)
{
    return name + u'^' + QString::number(size);
}

// The letters come out in a fixed order, so equal styles give equal texts and SignonSettingChanges
// can compare them: bold with underline is "BU". With no style the text is empty, which is removed
// from the registry, not written.
QString StyleValue(bool bold, bool italic, bool underline, bool strikeOut)
{
    QString s;
    if (bold)
        s += u'B';
    if (italic)
        s += u'I';
    if (underline)
        s += u'U';
    if (strikeOut)
        s += u'S';
    return s;
}

QString ColorValue(unsigned windowsColor)
{
    return QString::number(windowsColor);
}

} // namespace cvn
