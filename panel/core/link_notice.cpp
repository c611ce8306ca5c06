#include "link_notice.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "cuilanguage.h"
#include "panel_editions.h"
#include "settings_app.h"

namespace {

// One row per UI language (UiLanguage order): the link lost, the link taken
// over, and a page cut short that was cut off as waste being printed again.
const char* const kLinkTexts[UI_LANGUAGE_COUNT][3] = {
    {"No connection to the print server - reconnecting...", "Another panel has taken over the printer",
     "A page cut short was cut off as waste and is printed again"},
    {"프린트 서버와 연결이 끊겼습니다 - 다시 연결 중...", "다른 패널이 프린터를 넘겨받았습니다",
     "중단된 페이지를 파지로 잘라내고 다시 인쇄합니다"},
    {"Sin conexión con el servidor de impresión - reconectando...",
     "Otro panel ha tomado el control de la impresora",
     "Una página interrumpida se cortó como desecho y se imprime de nuevo"},
    {"Keine Verbindung zum Druckserver - neuer Versuch läuft...", "Ein anderes Bedienfeld hat den Drucker übernommen",
     "Eine unterbrochene Seite wurde als Ausschuss abgeschnitten und wird neu gedruckt"},
    {"Pas de connexion au serveur d'impression - reconnexion...",
     "Un autre panneau a pris le contrôle de l'imprimante",
     "Une page interrompue a été coupée comme rebut et est réimprimée"},
    {"与打印服务器的连接已断开 - 正在重新连接...", "另一个面板已接管打印机", "被中断的页面已作为废纸切下，正在重新打印"},
    {"プリントサーバーとの接続が切れました - 再接続中...", "別のパネルがプリンターを引き継ぎました",
     "中断されたページを廃紙として切り離し、再印刷します"},
};

int TextLanguage()
{
    return g_AppConfig.m_iVendor == EDITION_QAL_VOTE ? UI_LANG_KOREAN : CUILanguage::Language();
}

constexpr int NOTICE_HEIGHT = 44;
constexpr int NOTICE_POINTS = 15;

}  // namespace

QString LinkStateText(PrintServerLink state)
{
    if (state != LINK_LOST && state != LINK_TAKEN_OVER)
        return QString();
    return QString::fromUtf8(kLinkTexts[TextLanguage()][state == LINK_LOST ? 0 : 1]);
}

QString WasteReprintText()
{
    return QString::fromUtf8(kLinkTexts[TextLanguage()][2]);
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
    const QRect screen = QGuiApplication::primaryScreen() != nullptr
                             ? QGuiApplication::primaryScreen()->geometry()
                             : QRect(0, 0, 1024, 600);
    setGeometry(screen.x(), screen.y(), screen.width(), NOTICE_HEIGHT);
    qApp->installEventFilter(this);
}

void CLinkNotice::ShowText(const QString& text)
{
    setText(text);
    if (text.isEmpty()) {
        hide();
        return;
    }
    show();
    raise();
}

bool CLinkNotice::eventFilter(QObject* watched, QEvent* event)
{
    // A window shown or brought forward after the strip would cover it; the
    // raise waits until that window is up.
    if ((event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) && watched != this &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && isVisible()) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                raise();
        });
    }
    return QLabel::eventFilter(watched, event);
}
