// code128item.h - a graphics-scene item that draws a Code 128 barcode with an
// "S/N:" caption under it.
//
// The bars fill the item's width less `offset` on each side, 15 units below
// the top; the caption (30 points) sits under them. Unless high DPI is set,
// a module is a whole number of units (at least 1), so the barcode may come
// out narrower or wider than the room it was given.
#ifndef TAVOLIN_CODE128ITEM_H
#define TAVOLIN_CODE128ITEM_H

#include <QGraphicsItem>
#include <QList>
#include <QString>

class Code128Item : public QGraphicsItem
{
public:
    Code128Item();
    ~Code128Item() override;

    void setWidth(float width);
    void setHeight(float height);
    void setTextVisible(bool visible);
    void setHighDPI(bool highDpi);
    // Kept as a whole number of units (truncated).
    void setOffset(float offset);
    void setText(const QString& text);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Width of one module as paint() draws it; 0 while there is nothing to draw.
    float ModuleWidth() const;

private:
    bool m_bTextVisible = true;
    float m_fWidth = 200.0F;
    float m_fHeight = 80.0F;
    QString m_strText;
    QList<quint8> m_Bars;
    int m_iTotalModules = 0;
    int m_iOffset = 0;
    bool m_bHighDPI = false;
};

#endif  // TAVOLIN_CODE128ITEM_H
