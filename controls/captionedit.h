// TCaptionEdit: an edit box with a caption that screen readers speak as its label.
#pragma once

#include <QLineEdit>

namespace cvn {
class CaptionHolder;
}

class TCaptionEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TCaptionEdit(QWidget *parent = nullptr);

    QString caption() const;
    void setCaption(const QString &caption);

private:
    cvn::CaptionHolder *m_caption;
};
