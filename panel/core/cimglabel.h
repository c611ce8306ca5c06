// cimglabel.h - a label that paints a picture file scaled into 217 x 115,
// centred; without a file it shows a one-pixel frame.
#ifndef TAVOLIN_CIMGLABEL_H
#define TAVOLIN_CIMGLABEL_H

#include <QLabel>
#include <QString>

// The box the picture is scaled into, aspect ratio kept.
constexpr int IMG_LABEL_BOX_WIDTH = 217;
constexpr int IMG_LABEL_BOX_HEIGHT = 115;

class CImgLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CImgLabel(QWidget* parent = nullptr);

    void setImageFile(QString path);

    QString m_strImageFile;

signals:
    // For the screen that shows a choice of pictures; the label never raises it.
    void select_medicine(QString strFileName);

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif  // TAVOLIN_CIMGLABEL_H
