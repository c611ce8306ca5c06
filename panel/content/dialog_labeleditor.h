// dialog_labeleditor.h - the label canvas editor: one picture laid out on an
// empty label of a physical size, returned as one RGB888 image in printer
// dots.
//
// The label is ten numeric fields (millimetres, and the scale in percent),
// entered on the numeric pad; the turn button turns the picture by quarter
// turns. Every step recomposes the canvas at once: white, with the picture's
// red, green and blue copied from its offset on (alpha dropped, never
// blended) and cut at the far offsets, never shrunk. The preview is the
// canvas reduced into the preview label with a dotted frame round the label
// proper (none on opening and after Default).
//
// Two conversions from millimetres to dots, which differ by one dot at times
// and are kept apart on purpose: the fields' (single precision, truncated)
// and whole millimetres' (integer steps), used on opening and by Default.
//
// Callers: construct with the caller as parent, SetImageProp(picture, width
// in mm), exec(), and only when m_iResult is 1 take GetImage().
//
// Limitations: the ranges in the captions are text; nothing checks a value
// against them. A canvas larger than an image can hold is not made: the
// editor keeps the canvas it had.
//
// The Length text of SetImageProp is the one thing the older build shows
// differently; it lives in dialog_labeleditor_length.cpp so that build can
// replace it alone.
#ifndef TAVOLIN_DIALOG_LABELEDITOR_H
#define TAVOLIN_DIALOG_LABELEDITOR_H

#include <QDialog>
#include <QImage>

#include <cstdint>

class QLineEdit;

namespace Ui {
class Dialog_labeleditor;
}

class Dialog_labeleditor : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_labeleditor(QWidget* parent = nullptr);
    ~Dialog_labeleditor() override;

    // Opening: the canvas of the stored label length (100 mm on continuous
    // media) and `width` mm, the picture at offset 0, the fields filled.
    void SetImageProp(QImage image, unsigned char width);
    // A copy of the canvas as last composed, at full resolution.
    QImage GetImage() const;
    // Composes the canvas from the working picture at these offsets in dots.
    void copyImage(int left, int right, int top, int bottom);
    // The Default button's step.
    void setdefaultsetting();

    // Millimetres to dots at `dpi`, as the fields are read: single precision,
    // truncated toward zero; clamped to int (a non-number counts as 0).
    static int FieldDots(float mm, int dpi);
    // Whole millimetres to dots at `dpi` in integer steps, in 64 bits; a
    // negative length counts as 0, the result is clamped to int.
    static int WholeMmDots(int64_t mm, int dpi);
    // The stored label length (PRINTERSETTINGS/LABELLEN, feed steps) in whole
    // millimetres.
    static int64_t StoredLabelMm();
    // The canvas length of opening and Default in whole millimetres: the
    // stored label length on gap and black-mark media, and 100 mm on
    // continuous media or while no label length is stored (LABELLEN 0), so
    // that Length shows a length and a width entry keeps it.
    static int64_t OpeningLengthMm();

    int m_iResult = 0;      // 1 after OK, 0 after Cancel

    // For the tests and the screenshots: the resolution, the accumulated
    // turn and the working picture.
    int Dpi() const { return m_iDpi; }
    int Rotation() const { return m_iRotation; }
    QImage WorkingImage() const { return m_Image; }

private slots:
    void on_btnOK_clicked();
    void run_keyboard_EditWidth();
    void run_keyboard_EditHeight();
    void run_keyboard_EditGap();
    void run_keyboard_EditLeftGap();
    void run_keyboard_EditRightGap();
    void run_keyboard_EditTop();
    void run_keyboard_EditLeft();
    void run_keyboard_EditRight();
    void run_keyboard_EditBottom();
    void run_keyboard_Scale();
    void on_btRotate_clicked();
    void on_btnCancel_clicked();
    void on_btnDefault_clicked();

private:
    enum FrameMinimum { FRAME_AS_COMPUTED, FRAME_AT_LEAST_10 };

    // The text of Edit_Height on opening (seam of the older build).
    QString OpeningLengthText(int64_t storedMm) const;
    // Canvas length of opening and Default, in dots.
    int OpeningLengthDots() const;
    // Runs the numeric pad on `field` until it closes.
    void RunPad(QLineEdit* field);
    float FieldMm(const QLineEdit* field) const;
    // Replaces the canvas by a white one of this size; keeps the old canvas
    // when the new one cannot be made.
    void NewCanvas(int width, int length);
    // Composition with the offsets of the fields.
    void ComposeFromFields();
    void FillFields(const QString& width, const QString& length);
    void ShowPreview();
    void ShowPreviewWithFrame(FrameMinimum minimum);
    // The step of a gap or margin field: pad, recompose, framed preview.
    void RunOffsetStep(QLineEdit* field);

    Ui::Dialog_labeleditor* ui;
    QImage m_Image;         // the source after scale and turns
    QImage m_pCanvas;       // the label canvas, RGB888
    QImage m_pOrgImage;     // the source picture
    int m_iDpi = 300;
    int m_iRotation = 0;    // degrees: 0, 90, 180, 270
};

#endif  // TAVOLIN_DIALOG_LABELEDITOR_H
