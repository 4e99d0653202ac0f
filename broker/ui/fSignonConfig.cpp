/*
 * Lets the user set the place and size of the sign-on window and the look of its intro text. Two
 * copies of the settings carry the work: m_stored is what was last read from the store, while
 * m_chosen takes the font and color edits and feeds the sample label. Position and size are left
 * out of m_chosen until chosenSettings() works them out from the radio buttons and the target's
 * geometry. OK applies the differences and passes freshly read settings to the target window.
 * Defaults acts at once after its question, so a later Cancel does not bring the old settings
 * back.
 */
#include "broker/ui/fSignonConfig.h"

#include "broker/ui/signonwindow.h"
#include "common/msgbox.h"
#include "controls/qn508accessibilitymanager.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr QLatin1String kQuestionCaption("Configuration Selection Question");

// Builds a titled box of radio buttons and hands the button group back through group, which the
// box owns. Each button's id is its place in items, so checkedId() can go straight to
// cvn::PlacementValue and check() can find a button by the same number. The object names carry
// that number too: the third size button, "Remember", is rgrWindowSize2.
QGroupBox *radioGroup(const QString &name, const QString &title, const QStringList &items,
                      QButtonGroup *&group, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items.at(i), box);
        radio->setObjectName(name + QString::number(i));
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    layout->addStretch();
    return box;
}

// An index that has no button leaves the group's selection as it was. The groups are exclusive, so
// checking one button unchecks the other ones.
void check(QButtonGroup *group, int index)
{
    if (QAbstractButton *b = group->button(index))
        b->setChecked(true);
}

} // namespace

TfrmSignonConfig::TfrmSignonConfig(cvn::SignonLookWindow *target, QWidget *parent)
    : QDialog(parent)
    , m_target(target)
{
    setObjectName(QStringLiteral("TfrmSignonConfig"));
    setWindowTitle(QStringLiteral("Sign-on Properties"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    rgrWindowPosition = radioGroup(
        QStringLiteral("rgrWindowPosition"), QStringLiteral("Window Position"),
        {QStringLiteral("Center"), QStringLiteral("Current"), QStringLiteral("Remember")},
        m_position, this);
    rgrWindowSize = radioGroup(
        QStringLiteral("rgrWindowSize"), QStringLiteral("Window Size"),
        {QStringLiteral("Normal"), QStringLiteral("Current"), QStringLiteral("Remember")}, m_size,
        this);
    rgrIntroBackClr =
        radioGroup(QStringLiteral("rgrIntroBackClr"), QStringLiteral("Background Color"),
                   {QStringLiteral("Current"), QStringLiteral("Select New")}, m_back, this);

    Button1 = new QPushButton(QStringLiteral("Change Font"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Push buttons in a QDialog are auto-default and would take over as the default button when
    // focused. Turning this off here and on the other buttons keeps Cancel as the default.
    Button1->setAutoDefault(false);
    m_sample = new QLabel(QStringLiteral("Sample intro text"), this);
    m_sample->setObjectName(QStringLiteral("lblSample"));
    // A label does not paint its own background by default; without this the Window color that
    // updateSample() sets would not show.
    m_sample->setAutoFillBackground(true);
    m_sample->setFrameShape(QFrame::Panel);
    m_sample->setFrameShadow(QFrame::Sunken);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumHeight(40);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setDefault(true);
    btnDefaults = new QPushButton(QStringLiteral("&Defaults"), this);
    btnDefaults->setObjectName(QStringLiteral("btnDefaults"));
    btnDefaults->setAutoDefault(false);

    auto *groups = new QHBoxLayout;
    groups->addWidget(rgrWindowPosition);
    groups->addWidget(rgrWindowSize);
    groups->addWidget(rgrIntroBackClr);

    auto *font = new QHBoxLayout;
    font->addWidget(Button1);
    font->addWidget(m_sample, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDefaults);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    // Every control is named by its caption or its group's title; Cancel is the default,
    // and Enter on a focused OK must still press OK.
    new TQN508AccessibilityManager(this);
    cvn::enterPressesFocusedButtons(this);
    // Tab follows the buttons' row from the left.
    setTabOrder(Button1, btnDefaults);
    setTabOrder(btnDefaults, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(font);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TfrmSignonConfig::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDefaults, &QPushButton::clicked, this, &TfrmSignonConfig::btnDefaultsClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmSignonConfig::Button1Click);
    // Button 1 is "Select New". The clicked signal comes with each press, even when the button is
    // already checked, so another color can be picked straight away. It does not come from
    // setChecked(), so loadFromStore() can set the group without opening the question.
    connect(m_back->button(1), &QAbstractButton::clicked, this,
            &TfrmSignonConfig::selectNewBackground);

    // Must stay after the groups and the sample label are made, as it writes to all of them.
    loadFromStore();
}

// Starts the editing afresh, both at opening and after a reset: m_chosen is overwritten, so font
// and color edits not yet stored are dropped. The background group goes back to "Current", meaning
// that no new color has been picked.
void TfrmSignonConfig::loadFromStore()
{
    m_stored = cvn::ReadSignonSettings();
    m_chosen = m_stored;
    check(m_position, cvn::PlacementIndex(m_stored.pos));
    check(m_size, cvn::PlacementIndex(m_stored.siz));
    check(m_back, 0);
    updateSample();
}

// Mind the argument order: top before left for the position, width before height for the size. A
// target at left 300 and top 120, sized 640 by 480, passes (120, 300) and (640, 480). Without a
// target the rectangle is null and zeros are passed.
cvn::SignonSettings TfrmSignonConfig::chosenSettings() const
{
    cvn::SignonSettings s = m_chosen;
    const QRect g = m_target ? m_target->geometry() : QRect();
    s.pos = cvn::PlacementValue(m_position->checkedId(), g.top(), g.left());
    s.siz = cvn::PlacementValue(m_size->checkedId(), g.width(), g.height());
    return s;
}

// Draws the sample from m_chosen, filling the gaps. A missing font name or a size of 0 or less
// keeps the application's font value. A missing color is taken from the default look, and if that
// has none either, 0 is used.
void TfrmSignonConfig::updateSample()
{
    const cvn::SignonSettings defaults = cvn::DefaultSignonLook();
    const cvn::IntroLook look = cvn::IntroLookOf(m_chosen);
    const cvn::IntroLook standard = cvn::IntroLookOf(defaults);
    QFont f = QApplication::font();
    if (!look.fontName.isEmpty())
        f.setFamily(look.fontName);
    if (look.fontSize > 0)
        f.setPointSize(look.fontSize);
    f.setBold(look.bold);
    f.setItalic(look.italic);
    f.setUnderline(look.underline);
    f.setStrikeOut(look.strikeOut);
    m_sample->setFont(f);
    QPalette p = m_sample->palette();
    p.setColor(QPalette::Window,
               cvn::ColorFromWindows(look.backColor.value_or(standard.backColor.value_or(0))));
    p.setColor(QPalette::WindowText,
               cvn::ColorFromWindows(look.textColor.value_or(standard.textColor.value_or(0))));
    m_sample->setPalette(p);
}

// Changes m_chosen only; the store is not touched before OK. Yes copies the background value of
// the default look, any other answer opens the color picker on the color now in use.
void TfrmSignonConfig::selectNewBackground()
{
    const cvn::SignonSettings defaults = cvn::DefaultSignonLook();
    const int answer =
        ShowMsgBox(QStringLiteral("Do you want to use the standard Windows Window Background "
                                  "Color?"),
                   kQuestionCaption, MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
        m_chosen.backClr = defaults.backClr;
    } else {
        const auto current = cvn::IntroLookOf(m_chosen).backColor;
        const QColor start = cvn::ColorFromWindows(
            current.value_or(cvn::IntroLookOf(defaults).backColor.value_or(0xFFFFFF)));
        const QColor picked =
            QColorDialog::getColor(start, this, QStringLiteral("Background Color"));
        // A cancelled picker returns an invalid color, and the earlier choice then stays.
        if (picked.isValid())
            m_chosen.backClr = cvn::ColorValue(cvn::WindowsFromColor(picked));
    }
    updateSample();
}

// Yes takes the style and the text color from the default look along with the font. The font
// dialog's way sets font and style and leaves the text color as it is.
void TfrmSignonConfig::Button1Click()
{
    const cvn::SignonSettings defaults = cvn::DefaultSignonLook();
    const int answer =
        ShowMsgBox(QStringLiteral("Do you want to use the Default Font face and size?"),
                   kQuestionCaption, MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
        m_chosen.textFont = defaults.textFont;
        m_chosen.textStyle = defaults.textStyle;
        m_chosen.textClr = defaults.textClr;
    } else {
        bool ok = false;
        // The dialog opens on the sample's font, which already has the application's values where
        // the settings have none.
        const QFont picked =
            QFontDialog::getFont(&ok, m_sample->font(), this, QStringLiteral("Change Font"));
        if (ok) {
            m_chosen.textFont = cvn::FontValue(picked.family(), picked.pointSize());
            m_chosen.textStyle = cvn::StyleValue(picked.bold(), picked.italic(), picked.underline(),
                                                 picked.strikeOut());
        }
    }
    updateSample();
}

// SignonSettingChanges gets the values read earlier, the new ones and the defaults, and its result
// is what is applied. The target is then given what the store holds afterwards, not the local
// copy.
void TfrmSignonConfig::OKBtnClick()
{
    const cvn::SignonSettings chosen = chosenSettings();
    cvn::ApplySettingChanges(cvn::SignonSettingChanges(m_stored, chosen, cvn::DefaultSignonLook()));
    if (m_target)
        m_target->applySignonSettings(cvn::ReadSignonSettings());
    accept();
}

void TfrmSignonConfig::btnDefaultsClick()
{
    const int answer =
        ShowMsgBox(QStringLiteral("Are you sure you want to reset all settings to their defaults?"),
                   windowTitle(), MB_YESNO | MB_ICONWARNING);
    if (answer != IDYES)
        return;
    cvn::DeleteSignonSettings();
    // Has to come between the deletion and the call on the target: it refreshes m_stored, which
    // the target is given next. The dialog stays open and shows the reset values.
    loadFromStore();
    if (m_target)
        m_target->applySignonSettings(m_stored);
}
