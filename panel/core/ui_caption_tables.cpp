// ui_caption_tables.cpp - the screens' captions and messages besides the
// caption table of ui_text_tables.cpp: one row per language in the order of
// UiLanguage, CAPTION_STR_COUNT wide (cuilanguage.h).
#include "cuilanguage.h"

const QString caption_str_table[UI_LANGUAGE_COUNT * CAPTION_STR_COUNT] = {
    // English
    "PAUSE",  // PAUSE
    "RESUME",  // RESUME
    "CANCEL",  // CANCEL
    "FEED",  // FEED
    "CUT",  // CUT
    "FEED+CUT",  // FEED_CUT
    "ALIGN",  // ALIGN_PAPER
    "EJECT",  // EJECT
    "CLEAN",  // CLEAN
    "CHECK",  // CHECK
    "INSTALL\nINK",  // INSTALL_INK
    "RESET COUNT",  // RESET_COUNT
    "RESET TOTAL",  // RESET_TOTAL
    "LOAD IMAGE",  // LOAD_IMAGE
    "CLEAR IMAGE",  // CLEAR_IMAGE
    "PRINT",  // PRINT
    "DEFAULT",  // DEFAULT
    "SAVE",  // SAVE
    "AUTO\nCAL",  // AUTO_CALIBRATION
    "PRINT\nPATTERN",  // PRINT_PATTERN
    "FIRMWARE",  // FIRMWARE
    "DATE\nTIME",  // DATE_TIME
    "COUNT",  // TAB_COUNTERS
    "IMAGE",  // TAB_IMAGE
    "OFFSET",  // TAB_OFFSETS
    "MEDIA",  // TAB_MEDIA
    "ALIGN",  // TAB_ALIGNMENT
    "SYSTEM",  // TAB_SYSTEM
    "HELP",  // TAB_HELP
    "min",  // MINUTES
    "OFF",  // SLEEP_OFF
    "FW Build Date : %1 (%2)",  // FW_LINE
    "FW Updating...",  // FW_UPDATING
    "PAPER checking...",  // PAPER_CHECKING
    "PRINTER checking...",  // PRINTER_CHECKING
    "OPEN",  // OPEN
    "CLOSE",  // CLOSE
    "COPY",  // COPY
    "DELETE",  // DELETE
    "SELECT",  // SELECT
    "\"%1\" is outside %2 to %3: %4 is used.",  // VALUE_CLAMPED
    "%1 COPIES LOST",  // COPIES_LOST
    // Korean
    "일시정지",  // PAUSE
    "다시 시작",  // RESUME
    "취소",  // CANCEL
    "급지",  // FEED
    "절단",  // CUT
    "급지+절단",  // FEED_CUT
    "용지 정렬",  // ALIGN_PAPER
    "배출",  // EJECT
    "헤드 청소",  // CLEAN
    "점검",  // CHECK
    "잉크\n설치",  // INSTALL_INK
    "카운트 초기화",  // RESET_COUNT
    "총계 초기화",  // RESET_TOTAL
    "이미지 불러오기",  // LOAD_IMAGE
    "이미지 지우기",  // CLEAR_IMAGE
    "인쇄",  // PRINT
    "기본값",  // DEFAULT
    "저장",  // SAVE
    "자동\n보정",  // AUTO_CALIBRATION
    "패턴\n인쇄",  // PRINT_PATTERN
    "펌웨어",  // FIRMWARE
    "날짜\n시간",  // DATE_TIME
    "카운트",  // TAB_COUNTERS
    "이미지",  // TAB_IMAGE
    "오프셋",  // TAB_OFFSETS
    "용지",  // TAB_MEDIA
    "정렬",  // TAB_ALIGNMENT
    "시스템",  // TAB_SYSTEM
    "도움말",  // TAB_HELP
    "분",  // MINUTES
    "끄기",  // SLEEP_OFF
    "펌웨어 빌드 날짜 : %1 (%2)",  // FW_LINE
    "펌웨어 업데이트 중...",  // FW_UPDATING
    "용지 확인 중...",  // PAPER_CHECKING
    "프린터 확인 중...",  // PRINTER_CHECKING
    "열기",  // OPEN
    "닫기",  // CLOSE
    "복사",  // COPY
    "삭제",  // DELETE
    "선택",  // SELECT
    "\"%1\"은(는) %2~%3 범위를 벗어납니다: %4(으)로 설정합니다.",  // VALUE_CLAMPED
    "%1매 인쇄 누락",  // COPIES_LOST
    // Spanish
    "PAUSA",  // PAUSE
    "REANUDAR",  // RESUME
    "CANCELAR",  // CANCEL
    "AVANZAR",  // FEED
    "CORTAR",  // CUT
    "AVANZAR\n+CORTAR",  // FEED_CUT
    "ALINEAR",  // ALIGN_PAPER
    "EXPULSAR",  // EJECT
    "LIMPIAR",  // CLEAN
    "COMPROBAR",  // CHECK
    "INSTALAR\nTINTA",  // INSTALL_INK
    "REINICIAR CONTADOR",  // RESET_COUNT
    "REINICIAR TOTAL",  // RESET_TOTAL
    "CARGAR IMAGEN",  // LOAD_IMAGE
    "BORRAR IMAGEN",  // CLEAR_IMAGE
    "IMPRIMIR",  // PRINT
    "VALORES\nINICIALES",  // DEFAULT
    "GUARDAR",  // SAVE
    "CALIBR.\nAUTO",  // AUTO_CALIBRATION
    "IMPRIMIR\nPATRÓN",  // PRINT_PATTERN
    "SOFTWARE\nINTERNO",  // FIRMWARE
    "FECHA\nHORA",  // DATE_TIME
    "CONTADOR",  // TAB_COUNTERS
    "IMAGEN",  // TAB_IMAGE
    "DESPLAZ.",  // TAB_OFFSETS
    "MATERIAL",  // TAB_MEDIA
    "ALINEAR",  // TAB_ALIGNMENT
    "SISTEMA",  // TAB_SYSTEM
    "AYUDA",  // TAB_HELP
    "min",  // MINUTES
    "NUNCA",  // SLEEP_OFF
    "Fecha de firmware : %1 (%2)",  // FW_LINE
    "Actualizando firmware...",  // FW_UPDATING
    "Comprobando el papel...",  // PAPER_CHECKING
    "Comprobando la impresora...",  // PRINTER_CHECKING
    "ABRIR",  // OPEN
    "CERRAR",  // CLOSE
    "COPIAR",  // COPY
    "BORRAR",  // DELETE
    "ELEGIR",  // SELECT
    "\"%1\" está fuera del rango de %2 a %3: se usa %4.",  // VALUE_CLAMPED
    "%1 COPIAS PERDIDAS",  // COPIES_LOST
    // German
    "PAUSE",  // PAUSE
    "FORTSETZEN",  // RESUME
    "ABBRECHEN",  // CANCEL
    "VORSCHUB",  // FEED
    "SCHNEIDEN",  // CUT
    "VORSCHUB\n+SCHNITT",  // FEED_CUT
    "AUSRICHTEN",  // ALIGN_PAPER
    "AUSWERFEN",  // EJECT
    "REINIGEN",  // CLEAN
    "PRÜFEN",  // CHECK
    "TINTE\nEINSETZEN",  // INSTALL_INK
    "ZÄHLER ZURÜCKSETZEN",  // RESET_COUNT
    "SUMME ZURÜCKSETZEN",  // RESET_TOTAL
    "BILD LADEN",  // LOAD_IMAGE
    "BILD LÖSCHEN",  // CLEAR_IMAGE
    "DRUCKEN",  // PRINT
    "STANDARD-\nWERTE",  // DEFAULT
    "SPEICHERN",  // SAVE
    "AUTO-\nKALIBR.",  // AUTO_CALIBRATION
    "MUSTER\nDRUCKEN",  // PRINT_PATTERN
    "FIRMWARE",  // FIRMWARE
    "DATUM\nZEIT",  // DATE_TIME
    "ZÄHLER",  // TAB_COUNTERS
    "BILD",  // TAB_IMAGE
    "VERSATZ",  // TAB_OFFSETS
    "MEDIEN",  // TAB_MEDIA
    "AUSRICHT.",  // TAB_ALIGNMENT
    "SYSTEM",  // TAB_SYSTEM
    "HILFE",  // TAB_HELP
    "min",  // MINUTES
    "AUS",  // SLEEP_OFF
    "Firmware-Datum : %1 (%2)",  // FW_LINE
    "Firmware wird aktualisiert...",  // FW_UPDATING
    "Papier wird geprüft...",  // PAPER_CHECKING
    "Drucker wird geprüft...",  // PRINTER_CHECKING
    "ÖFFNEN",  // OPEN
    "SCHLIESSEN",  // CLOSE
    "KOPIEREN",  // COPY
    "LÖSCHEN",  // DELETE
    "WÄHLEN",  // SELECT
    "\"%1\" liegt außerhalb von %2 bis %3: %4 wird verwendet.",  // VALUE_CLAMPED
    "%1 KOPIEN VERLOREN",  // COPIES_LOST
    // French
    "PAUSE",  // PAUSE
    "REPRENDRE",  // RESUME
    "ANNULER",  // CANCEL
    "AVANCE",  // FEED
    "COUPE",  // CUT
    "AVANCE\n+COUPE",  // FEED_CUT
    "ALIGNER",  // ALIGN_PAPER
    "ÉJECTER",  // EJECT
    "NETTOYER",  // CLEAN
    "VÉRIFIER",  // CHECK
    "INSTALLER\nENCRE",  // INSTALL_INK
    "RAZ COMPTEUR",  // RESET_COUNT
    "RAZ TOTAL",  // RESET_TOTAL
    "CHARGER IMAGE",  // LOAD_IMAGE
    "EFFACER IMAGE",  // CLEAR_IMAGE
    "IMPRIMER",  // PRINT
    "VALEURS\nD'USINE",  // DEFAULT
    "ENREGISTRER",  // SAVE
    "CALIBR.\nAUTO",  // AUTO_CALIBRATION
    "IMPRIMER\nMOTIF",  // PRINT_PATTERN
    "MICRO-\nLOGICIEL",  // FIRMWARE
    "DATE\nHEURE",  // DATE_TIME
    "COMPTEUR",  // TAB_COUNTERS
    "IMAGE",  // TAB_IMAGE
    "DÉCALAGE",  // TAB_OFFSETS
    "SUPPORT",  // TAB_MEDIA
    "ALIGNER",  // TAB_ALIGNMENT
    "SYSTÈME",  // TAB_SYSTEM
    "AIDE",  // TAB_HELP
    "min",  // MINUTES
    "JAMAIS",  // SLEEP_OFF
    "Date du micrologiciel : %1 (%2)",  // FW_LINE
    "Mise à jour du micrologiciel...",  // FW_UPDATING
    "Vérification du papier...",  // PAPER_CHECKING
    "Vérification de l'imprimante...",  // PRINTER_CHECKING
    "OUVRIR",  // OPEN
    "FERMER",  // CLOSE
    "COPIER",  // COPY
    "SUPPRIMER",  // DELETE
    "CHOISIR",  // SELECT
    "\"%1\" est hors de la plage %2 à %3 : %4 est utilisé.",  // VALUE_CLAMPED
    "%1 COPIES PERDUES",  // COPIES_LOST
    // Chinese
    "暂停",  // PAUSE
    "继续",  // RESUME
    "取消",  // CANCEL
    "进纸",  // FEED
    "切纸",  // CUT
    "进纸+切纸",  // FEED_CUT
    "对齐",  // ALIGN_PAPER
    "退纸",  // EJECT
    "清洁",  // CLEAN
    "检查",  // CHECK
    "安装\n墨盒",  // INSTALL_INK
    "重置计数",  // RESET_COUNT
    "重置总数",  // RESET_TOTAL
    "载入图像",  // LOAD_IMAGE
    "清除图像",  // CLEAR_IMAGE
    "打印",  // PRINT
    "默认值",  // DEFAULT
    "保存",  // SAVE
    "自动\n校准",  // AUTO_CALIBRATION
    "打印\n图案",  // PRINT_PATTERN
    "固件",  // FIRMWARE
    "日期\n时间",  // DATE_TIME
    "计数",  // TAB_COUNTERS
    "图像",  // TAB_IMAGE
    "偏移",  // TAB_OFFSETS
    "介质",  // TAB_MEDIA
    "对齐",  // TAB_ALIGNMENT
    "系统",  // TAB_SYSTEM
    "帮助",  // TAB_HELP
    "分钟",  // MINUTES
    "关闭",  // SLEEP_OFF
    "固件日期 : %1 (%2)",  // FW_LINE
    "正在更新固件...",  // FW_UPDATING
    "正在检查纸张...",  // PAPER_CHECKING
    "正在检查打印机...",  // PRINTER_CHECKING
    "打开",  // OPEN
    "关闭",  // CLOSE
    "复制",  // COPY
    "删除",  // DELETE
    "选择",  // SELECT
    "\"%1\" 超出 %2 至 %3 的范围：使用 %4。",  // VALUE_CLAMPED
    "丢失 %1 份",  // COPIES_LOST
    // Japanese
    "一時停止",  // PAUSE
    "再開",  // RESUME
    "キャンセル",  // CANCEL
    "紙送り",  // FEED
    "カット",  // CUT
    "紙送り+カット",  // FEED_CUT
    "用紙合わせ",  // ALIGN_PAPER
    "排出",  // EJECT
    "クリーニング",  // CLEAN
    "チェック",  // CHECK
    "インク\n取付",  // INSTALL_INK
    "カウントをリセット",  // RESET_COUNT
    "合計をリセット",  // RESET_TOTAL
    "画像を読込",  // LOAD_IMAGE
    "画像を消去",  // CLEAR_IMAGE
    "印刷",  // PRINT
    "初期値",  // DEFAULT
    "保存",  // SAVE
    "自動\n校正",  // AUTO_CALIBRATION
    "パターン\n印刷",  // PRINT_PATTERN
    "ファーム\nウェア",  // FIRMWARE
    "日付\n時刻",  // DATE_TIME
    "カウント",  // TAB_COUNTERS
    "画像",  // TAB_IMAGE
    "オフセット",  // TAB_OFFSETS
    "用紙",  // TAB_MEDIA
    "位置調整",  // TAB_ALIGNMENT
    "システム",  // TAB_SYSTEM
    "ヘルプ",  // TAB_HELP
    "分",  // MINUTES
    "オフ",  // SLEEP_OFF
    "ファームウェア日付 : %1 (%2)",  // FW_LINE
    "ファームウェア更新中...",  // FW_UPDATING
    "用紙を確認中...",  // PAPER_CHECKING
    "プリンターを確認中...",  // PRINTER_CHECKING
    "開く",  // OPEN
    "閉じる",  // CLOSE
    "コピー",  // COPY
    "削除",  // DELETE
    "選択",  // SELECT
    "\"%1\" は %2～%3 の範囲外です：%4 を使用します。",  // VALUE_CLAMPED
    "%1 部が未印刷",  // COPIES_LOST
};
