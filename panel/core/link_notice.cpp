/*
 * Draws a red strip across the top of the primary screen that shows link and reprint messages in
 * the UI language. Free functions pick the texts from a per-language table. CLinkNotice shows or
 * hides the strip, adds a take-back button when asked, and raises itself again through an
 * application-wide event filter whenever another window appears.
 */
#include "link_notice.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "caption_fit.h"
#include "cuilanguage.h"
#include "panel_editions.h"
#include "settings_app.h"

namespace {

// One row per UI language (UiLanguage order): the link lost, the link taken
// over, a page cut short that was cut off as waste being printed again, and
// the button that takes the printer back.
const char* const kLinkTexts[UI_LANGUAGE_COUNT][4] = {
    {"No connection to the print server - reconnecting...", "Another panel has taken over the printer",
     "A page cut short was cut off as waste and is printed again", "Take the printer back"},
    {"프린트 서버와 연결이 끊겼습니다 - 다시 연결 중...", "다른 패널이 프린터를 넘겨받았습니다",
     "중단된 페이지를 파지로 잘라내고 다시 인쇄합니다", "프린터 다시 가져오기"},
    {"Sin conexión con el servidor de impresión - reconectando...",
     "Otro panel ha tomado el control de la impresora",
     "Una página interrumpida se cortó como desecho y se imprime de nuevo", "Recuperar la impresora"},
    {"Keine Verbindung zum Druckserver - neuer Versuch läuft...", "Ein anderes Bedienfeld hat den Drucker übernommen",
     "Eine unterbrochene Seite wurde als Ausschuss abgeschnitten und wird neu gedruckt", "Drucker zurückholen"},
    {"Pas de connexion au serveur d'impression - reconnexion...",
     "Un autre panneau a pris le contrôle de l'imprimante",
     "Une page interrompue a été coupée comme rebut et est réimprimée", "Reprendre l'imprimante"},
    {"与打印服务器的连接已断开 - 正在重新连接...", "另一个面板已接管打印机", "被中断的页面已作为废纸切下，正在重新打印",
     "收回打印机"},
    {"プリントサーバーとの接続が切れました - 再接続中...", "別のパネルがプリンターを引き継ぎました",
     "中断されたページを廃紙として切り離し、再印刷します", "プリンターを取り戻す"},
};

int TextLanguage()
{
    // EDITION_QAL_VOTE always reads the Korean row, and other editions follow the chosen language.
    // That index goes straight into kLinkTexts, so it must lie in 0..UI_LANGUAGE_COUNT-1.
    return g_AppConfig.m_iVendor == EDITION_QAL_VOTE ? UI_LANG_KOREAN : CUILanguage::Language();
}

constexpr int NOTICE_HEIGHT = 44;
constexpr int NOTICE_POINTS = 15;
// The take-back button at the strip's right end, 40 px high as every
// button a finger presses.
constexpr int TAKE_BACK_WIDTH = 300;
constexpr int TAKE_BACK_HEIGHT = 40;
constexpr int TAKE_BACK_MARGIN = 2;

}  // namespace

QString LinkStateText(PrintServerLink state)
{
    // Only the two failing states have text. Connecting and up give an empty string, which
    // ShowText takes as a request to hide.
    if (state != LINK_LOST && state != LINK_TAKEN_OVER)
        return QString();
    return QString::fromUtf8(kLinkTexts[TextLanguage()][state == LINK_LOST ? 0 : 1]);
}

QString WasteReprintText()
{
    return QString::fromUtf8(kLinkTexts[TextLanguage()][2]);
}

QString TakeBackText()
{
    return QString::fromUtf8(kLinkTexts[TextLanguage()][3]);
}

CLinkNotice::CLinkNotice()
    : QLabel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput)
{
    setObjectName(QStringLiteral("linkNotice"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    QFont bold = font();
    bold.setPointSize(NOTICE_POINTS);
    bold.setBold(true);
    setFont(bold);
    setStyleSheet(QStringLiteral("#linkNotice{background-color: rgb(176, 0, 0); color: white;}"));
    // Without a primary screen, a 1024 x 600 area is assumed. The strip spans the full width and
    // is 44 px high.
    const QRect screen = QGuiApplication::primaryScreen() != nullptr
                             ? QGuiApplication::primaryScreen()->geometry()
                             : QRect(0, 0, 1024, 600);
    setGeometry(screen.x(), screen.y(), screen.width(), NOTICE_HEIGHT);
    // Filtering every object in the application lets the strip see windows shown by any screen.
    qApp->installEventFilter(this);
}

void CLinkNotice::ShowText(const QString& text, bool takeBack)
{
    setText(text);
    // Empty text also withdraws the button, so the next message starts without it unless it asks
    // for it.
    if (text.isEmpty()) {
        hide();
        OfferTakeBack(false);
        return;
    }
    OfferTakeBack(takeBack);
    show();
    raise();
}

void CLinkNotice::OfferTakeBack(bool offer)
{
    // The button is created on the first offer and kept from then on; later calls only show or
    // hide it.
    if (offer && m_pTakeBack == nullptr) {
        m_pTakeBack = new QPushButton(this);
        m_pTakeBack->setObjectName(QStringLiteral("btnTakeBack"));
        m_pTakeBack->setFocusPolicy(Qt::NoFocus);
        m_pTakeBack->setAutoDefault(false);
        m_pTakeBack->setStyleSheet(QStringLiteral(
            "#btnTakeBack{background-color: white; color: rgb(176, 0, 0); border: none; border-radius: 4px;}"
            "#btnTakeBack:pressed{background-color: rgb(230, 230, 230);}"));
        // Placed from the strip's width at creation. On a 1024 px strip, x = 1024 - 300 - 2 = 722
        // and y = (44 - 40) / 2 = 2.
        m_pTakeBack->setGeometry(width() - TAKE_BACK_WIDTH - TAKE_BACK_MARGIN, (NOTICE_HEIGHT - TAKE_BACK_HEIGHT) / 2,
                                 TAKE_BACK_WIDTH, TAKE_BACK_HEIGHT);
        connect(m_pTakeBack, &QPushButton::clicked, this, &CLinkNotice::takeBack);
    }
    // Before any offer there is no button to hide, and repeating the current state changes
    // nothing.
    if (m_pTakeBack == nullptr || offer == m_bTakeBackOffered)
        return;
    m_bTakeBackOffered = offer;
    if (offer) {
        // The caption is set again on each offer, so it follows the language in force at that
        // moment.
        m_pTakeBack->setText(TakeBackText());
        FitCaption(m_pTakeBack);
    }
    m_pTakeBack->setVisible(offer);
    // The text keeps clear of the button.
    setContentsMargins(0, 0, offer ? TAKE_BACK_WIDTH + 2 * TAKE_BACK_MARGIN : 0, 0);
    // Touches reach the button only while the strip takes them; otherwise
    // they go through to the window below.
    const bool wasVisible = isVisible();
    setAttribute(Qt::WA_TransparentForMouseEvents, !offer);
    // Changing a window flag hides a shown widget, so a strip that was up is shown again.
    setWindowFlag(Qt::WindowTransparentForInput, !offer);
    if (wasVisible)
        show();
}

bool CLinkNotice::eventFilter(QObject* watched, QEvent* event)
{
    // A window shown or brought forward after the strip would cover it; the
    // raise waits until that window is up.
    if ((event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) && watched != this &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && isVisible()) {
        // Visibility is tested again inside, because ShowText may hide the strip before the
        // deferred call runs.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                raise();
        });
    }
    // The event is not consumed, so the watched window still receives its own Show and activation.
    return QLabel::eventFilter(watched, event);
}
