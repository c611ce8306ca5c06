// margin_captions.h - the print margin dialog's Korean captions, which the
// dialog of either build shows in the ballot edition.
#ifndef TAVOLIN_MARGIN_CAPTIONS_H
#define TAVOLIN_MARGIN_CAPTIONS_H

#include <QString>

// `form` is a margin dialog's form: its title (label_5), the top, left and
// bottom captions (label_6, label_10, label_11) and its three buttons.
template <class Form>
void ShowKoreanMarginCaptions(Form* form)
{
    form->label_5->setText(QStringLiteral("인쇄 여백 설정"));
    form->label_6->setText(QStringLiteral("상단 여백 :"));
    form->label_10->setText(QStringLiteral("왼쪽 여백 :"));
    form->label_11->setText(QStringLiteral("하단 여백 :"));
    form->btnDefault->setText(QStringLiteral("기본값"));
    form->btnSave->setText(QStringLiteral("저장"));
    form->btnClose->setText(QStringLiteral("닫기"));
}

#endif  // TAVOLIN_MARGIN_CAPTIONS_H
