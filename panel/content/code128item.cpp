#include "code128item.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

#include "code128.h"

namespace {

constexpr int CAPTION_POINTS = 30;
constexpr qreal TOP_MARGIN = 15;       // above the bars
constexpr qreal CAPTION_GAP = 15;      // between the bars and the caption
const char kCaptionPrefix[] = "S/N:";

}  // namespace

Code128Item::Code128Item() = default;

Code128Item::~Code128Item() = default;

void Code128Item::setWidth(float width)
{
    prepareGeometryChange();
    m_fWidth = width;
}

void Code128Item::setHeight(float height)
{
    prepareGeometryChange();
    m_fHeight = height;
}

void Code128Item::setTextVisible(bool visible)
{
    m_bTextVisible = visible;
    update();
}

void Code128Item::setHighDPI(bool highDpi)
{
    m_bHighDPI = highDpi;
    update();
}

void Code128Item::setOffset(float offset)
{
    m_iOffset = static_cast<int>(offset);
    update();
}

void Code128Item::setText(const QString& text)
{
    m_Bars = Code128::encode(text);
    m_strText = text;
    m_iTotalModules = 0;
    for (const quint8 w : m_Bars)
        m_iTotalModules += w;
    update();
}

QRectF Code128Item::boundingRect() const
{
    return QRectF(0, 0, m_fWidth, m_fHeight);
}

float Code128Item::ModuleWidth() const
{
    // A text that encodes to nothing has no modules to share the width.
    if (m_iTotalModules == 0)
        return 0.0F;
    float module = (m_fWidth - 2.0F * static_cast<float>(m_iOffset)) / static_cast<float>(m_iTotalModules);
    if (!m_bHighDPI) {
        // Whole units keep every bar the same width on a printer's raster.
        module = std::floor(module + 0.5F);
        if (module < 1.0F)
            module = 1.0F;
    }
    return module;
}

void Code128Item::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/)
{
    const float module = ModuleWidth();
    QFont font = painter->font();
    font.setPointSize(CAPTION_POINTS);
    painter->setFont(font);
    const qreal lineHeight = painter->fontMetrics().height();

    qreal x = m_iOffset;
    const qreal barHeight = m_fHeight - lineHeight - 2 * CAPTION_GAP;
    for (int i = 0; i < m_Bars.size(); ++i) {
        const qreal span = m_Bars.at(i) * module;
        if (i % 2 == 0)
            painter->fillRect(QRectF(x, TOP_MARGIN, span, barHeight), QBrush(Qt::black, Qt::SolidPattern));
        x += span;
    }

    if (m_bTextVisible) {
        // The caption is centred under the bars; without bars the rectangle
        // up to them would be empty and clip the caption away, so it takes
        // the item's width.
        const qreal right = m_Bars.isEmpty() ? static_cast<qreal>(m_fWidth) : x;
        painter->drawText(QRectF(0, m_fHeight - lineHeight - CAPTION_GAP, right, lineHeight),
                          Qt::AlignHCenter | Qt::AlignVCenter, QString::fromLatin1(kCaptionPrefix) + m_strText);
    }
}
