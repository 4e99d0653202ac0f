// The item tip: one small window, shared by every caret-line list of the program, laid
// exactly over a row to show the row's whole text.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QVector>
#include <QWidget>

namespace cvn {

class ItemTip : public QWidget
{
    Q_OBJECT
public:
    // Every list holds the tip while it exists; the window goes with the last list.
    static void acquire();
    static void release();
    // The shared window, or nullptr when no list exists.
    static ItemTip *instance();

    // Shows the tip for owner over rowRect (global coordinates), at least minWidth wide.
    void showOver(QWidget *owner, const QRect &rowRect, int minWidth, const QString &text,
                  const QVector<int> &stops, const QFont &font, bool selected,
                  const QColor &background);
    QWidget *owner() const { return m_owner; }
    QString text() const { return m_text; }
    bool selectedLook() const { return m_selected; }
    static void hideTip();
    // Hides the tip when it belongs to owner.
    static void hideFor(const QWidget *owner);

    // While a floating list is open, application hints are not shown.
    static void suppressHints(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ItemTip();
    QPointer<QWidget> m_owner;
    QString m_text;
    QVector<int> m_stops;
    QColor m_background;
    QColor m_foreground;
    bool m_selected = false;
};

} // namespace cvn
