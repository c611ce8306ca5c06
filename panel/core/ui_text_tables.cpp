// ui_text_tables.cpp - the texts of the panel's multi-language tables.
//
// Data only: one row per language in the order of UiLanguage, each row as
// wide as its table (cuilanguage.h). The getters are in cuilanguage.cpp.
// The English row and the texts the product ships with are kept verbatim,
// spelling included; the other rows translate the English captions.
#include "cuilanguage.h"


// The English caption row.
#define GUI_STR_ENGLISH_ROW(printing) \
    "NO INK",  /* 0 */ \
    "LOW INK",  /* 1 */ \
    "Printed",  /* 2 */ \
    "Total Printed",  /* 3 */ \
    "Show Preview",  /* 4 */ \
    "Input Unit",  /* 5 */ \
    "H Offset",  /* 6 */ \
    "V Offset",  /* 7 */ \
    "V Offset Page 1",  /* 8 */ \
    "Quality",  /* 9 */ \
    "Best",  /* 10 */ \
    "Normal",  /* 11 */ \
    "Economy",  /* 12 */ \
    "Draft",  /* 13 */ \
    "Sensor",  /* 14 */ \
    "Continous",  /* 15 */ \
    "Gap",  /* 16 */ \
    "Black Mark",  /* 17 */ \
    "Media Type",  /* 18 */ \
    "Plain Paper",  /* 19 */ \
    "Matte Paper",  /* 20 */ \
    "Matte Synthetic",  /* 21 */ \
    "Gloss Paper",  /* 22 */ \
    "Gloss Synthetic PET",  /* 23 */ \
    "Gloss Synthetic PP",  /* 24 */ \
    "Premium Gloss Synthetic PP",  /* 25 */ \
    "Satin Synthetic",  /* 26 */ \
    "Scaling",  /* 27 */ \
    "None",  /* 28 */ \
    "Auto Fit",  /* 29 */ \
    "Paper Width",  /* 30 */ \
    "inch",  /* 31 */ \
    "Custom",  /* 32 */ \
    "Cutter Setting",  /* 33 */ \
    "Every Label",  /* 34 */ \
    "None",  /* 35 */ \
    "End of Job",  /* 36 */ \
    "Auto Rotation",  /* 37 */ \
    "Enabled",  /* 38 */ \
    "Disabled",  /* 39 */ \
    "Calibration Successful",  /* 40 */ \
    "Perform TOF Calibration",  /* 41 */ \
    "Calibration Failed, Retry",  /* 42 */ \
    "Unidirectional",  /* 43 */ \
    "1 - Print Start",  /* 44 */ \
    "2 - LEFT Offset",  /* 45 */ \
    "3 - RIGHT Offset",  /* 46 */ \
    "Feed Length",  /* 47 */ \
    "Vertical Baseline",  /* 48 */ \
    "Cut Position",  /* 49 */ \
    "Serial Number",  /* 50 */ \
    "Firmware Version",  /* 51 */ \
    "Power Saving",  /* 52 */ \
    "Language",  /* 53 */ \
    "Cannot Print Alignment Page",  /* 54 */ \
    "Press OK to Upgrade",  /* 55 */ \
    "Firmware Invalid",  /* 56 */ \
    "Firmware Invalid",  /* 57 */ \
    "No File or USB Found",  /* 58 */ \
    "Insert USB Memory",  /* 59 */ \
    "USB Not Found",  /* 60 */ \
    "Available When Media is Gap or Black Mark",  /* 61 */ \
    "Value is Invalid",  /* 62 */ \
    "No Image Loaded",  /* 63 */ \
    "Cannot Print Alignment Page",  /* 64 */ \
    printing,  /* 65 */ \
    "Calibration Required",  /* 66 */ \
    "PRINTER",  /* 67 */ \
    "MEDIA",  /* 68 */

// Captions and messages by caption id (GuiStrId).
const QString gui_str_table[UI_LANGUAGE_COUNT * GUI_STR_COUNT] = {
    // English
    GUI_STR_ENGLISH_ROW("Printing")
    // Korean: the width of paper in millimetres, as every language but English
    // gives it.
    "잉크 없음",  // 0
    "잉크 부족",  // 1
    "인쇄됨",  // 2
    "총 인쇄",  // 3
    "미리 보기",  // 4
    "입력 단위",  // 5
    "가로 오프셋",  // 6
    "세로 오프셋",  // 7
    "1페이지 세로 오프셋",  // 8
    "품질",  // 9
    "최고",  // 10
    "보통",  // 11
    "절약",  // 12
    "초안",  // 13
    "센서",  // 14
    "연속 용지",  // 15
    "갭",  // 16
    "블랙 마크",  // 17
    "용지 종류",  // 18
    "일반 용지",  // 19
    "무광 용지",  // 20
    "무광 합성지",  // 21
    "유광 용지",  // 22
    "유광 합성지 PET",  // 23
    "유광 합성지 PP",  // 24
    "프리미엄 유광 합성지 PP",  // 25
    "새틴 합성지",  // 26
    "크기 조정",  // 27
    "없음",  // 28
    "자동 맞춤",  // 29
    "용지 폭",  // 30
    "mm",  // 31
    "사용자 지정",  // 32
    "커터 설정",  // 33
    "라벨마다",  // 34
    "자르지 않음",  // 35
    "작업 끝",  // 36
    "자동 회전",  // 37
    "사용",  // 38
    "사용 안 함",  // 39
    "보정 성공",  // 40
    "TOF 보정 실행",  // 41
    "보정 실패, 다시 시도하세요",  // 42
    "단방향",  // 43
    "1 - 인쇄 시작",  // 44
    "2 - 왼쪽 오프셋",  // 45
    "3 - 오른쪽 오프셋",  // 46
    "급지 길이",  // 47
    "세로 기준선",  // 48
    "절단 위치",  // 49
    "일련번호",  // 50
    "펌웨어 버전",  // 51
    "절전",  // 52
    "언어",  // 53
    "정렬 페이지를 인쇄할 수 없습니다",  // 54
    "업그레이드하려면 OK를 누르세요",  // 55
    "펌웨어가 올바르지 않습니다",  // 56
    "펌웨어가 올바르지 않습니다",  // 57
    "파일 또는 USB를 찾을 수 없습니다",  // 58
    "USB 메모리를 꽂으세요",  // 59
    "USB를 찾을 수 없습니다",  // 60
    "용지가 갭 또는 블랙 마크일 때만 사용할 수 있습니다",  // 61
    "값이 올바르지 않습니다",  // 62
    "불러온 이미지가 없습니다",  // 63
    "정렬 페이지를 인쇄할 수 없습니다",  // 64
    "인쇄 중",  // 65
    "보정 필요",  // 66
    "프린터",  // 67
    "미디어",  // 68
    // Spanish
    "SIN TINTA",  // 0
    "TINTA\nBAJA",  // 1
    "Impresas",  // 2
    "Total impresas",  // 3
    "Vista previa",  // 4
    "Unidad",  // 5
    "Desplaz. H",  // 6
    "Desplaz. V",  // 7
    "Desplaz. V pág. 1",  // 8
    "Calidad",  // 9
    "Óptima",  // 10
    "Normal",  // 11
    "Económica",  // 12
    "Borrador",  // 13
    "Sensor",  // 14
    "Continuo",  // 15
    "Separación",  // 16
    "Marca negra",  // 17
    "Tipo de material",  // 18
    "Papel normal",  // 19
    "Papel mate",  // 20
    "Sintético mate",  // 21
    "Papel brillante",  // 22
    "Sintético brillante PET",  // 23
    "Sintético brillante PP",  // 24
    "Sintético brillante PP prémium",  // 25
    "Sintético satinado",  // 26
    "Escala",  // 27
    "Ninguna",  // 28
    "Ajuste automático",  // 29
    "Ancho del papel",  // 30
    "mm",  // 31
    "Personalizado",  // 32
    "Corte",  // 33
    "Cada etiqueta",  // 34
    "Ninguno",  // 35
    "Fin del trabajo",  // 36
    "Rotación automática",  // 37
    "Activado",  // 38
    "Desactivado",  // 39
    "Calibración exitosa",  // 40
    "Realizar calibración TOF",  // 41
    "Calibración fallida, reintentar",  // 42
    "Unidireccional",  // 43
    "1 - Inicio de impresión",  // 44
    "2 - Desplaz. IZQUIERDO",  // 45
    "3 - Desplaz. DERECHO",  // 46
    "Longitud de avance",  // 47
    "Línea base vertical",  // 48
    "Posición de corte",  // 49
    "Número de serie",  // 50
    "Versión de firmware",  // 51
    "Ahorro de energía",  // 52
    "Idioma",  // 53
    "No se puede imprimir la página de alineación",  // 54
    "Pulse OK para actualizar",  // 55
    "Firmware no válido",  // 56
    "Firmware no válido",  // 57
    "No hay archivo ni USB",  // 58
    "Inserte una memoria USB",  // 59
    "USB no encontrada",  // 60
    "Disponible con separación o marca negra",  // 61
    "Valor no válido",  // 62
    "No hay imagen cargada",  // 63
    "No se puede imprimir la página de alineación",  // 64
    "Imprimiendo",  // 65
    "Calibración necesaria",  // 66
    "Imprimiendo",  // 67
    "Material",  // 68
    // German
    "NO INK",  // 0
    "LOW INK",  // 1
    "Gedruckt",  // 2
    "Gesamt gedruckt",  // 3
    "Vorschau",  // 4
    "Einheit",  // 5
    "H-Versatz",  // 6
    "V-Versatz",  // 7
    "V-Versatz Seite 1",  // 8
    "Qualität",  // 9
    "Beste",  // 10
    "Normal",  // 11
    "Sparmodus",  // 12
    "Entwurf",  // 13
    "Sensor",  // 14
    "Endlos",  // 15
    "Lücke",  // 16
    "Schwarzmarke",  // 17
    "Medientyp",  // 18
    "Normalpapier",  // 19
    "Mattpapier",  // 20
    "Synthetik matt",  // 21
    "Glanzpapier",  // 22
    "Synthetik glänzend PET",  // 23
    "Synthetik glänzend PP",  // 24
    "Premium Synthetik glänzend PP",  // 25
    "Synthetik seidenmatt",  // 26
    "Skalierung",  // 27
    "Keine",  // 28
    "Automatisch anpassen",  // 29
    "Papierbreite",  // 30
    "mm",  // 31
    "Benutzerdefiniert",  // 32
    "Schneideinstellung",  // 33
    "Jedes Etikett",  // 34
    "Kein Schnitt",  // 35
    "Auftragsende",  // 36
    "Automatische Drehung",  // 37
    "Aktiviert",  // 38
    "Deaktiviert",  // 39
    "TOF-Kal. OK",  // 40
    "TOF-Kalibrierung durchführen",  // 41
    "Kalibrierung fehlgeschlagen, wiederholen",  // 42
    "Unidirektional",  // 43
    "1 - Druckstart",  // 44
    "2 - LINKER Versatz",  // 45
    "3 - RECHTER Versatz",  // 46
    "Vorschublänge",  // 47
    "Vertikale Grundlinie",  // 48
    "Schneideposition",  // 49
    "Seriennummer",  // 50
    "Firmware-Version",  // 51
    "Energiesparen",  // 52
    "Sprache",  // 53
    "Ausrichtungsseite kann nicht gedruckt werden",  // 54
    "OK drücken zum Aktualisieren",  // 55
    "Firmware ungültig",  // 56
    "Firmware ungültig",  // 57
    "Keine Datei und kein USB gefunden",  // 58
    "USB-Speicher einstecken",  // 59
    "USB nicht gefunden",  // 60
    "Nur bei Lücke oder Schwarzmarke verfügbar",  // 61
    "Wert ist ungültig",  // 62
    "Kein Bild geladen",  // 63
    "Ausrichtungsseite kann nicht gedruckt werden",  // 64
    "Drucken",  // 65
    "Kalibrierung erforderlich",  // 66
    "Drucker",  // 67
    "Etiketten",  // 68
    // French
    "PAS\nD'ENCRE",  // 0
    "ENCRE\nFAIBLE",  // 1
    "Imprimées",  // 2
    "Total imprimé",  // 3
    "Aperçu",  // 4
    "Unité",  // 5
    "Décalage H",  // 6
    "Décalage V",  // 7
    "Décalage V page 1",  // 8
    "Qualité",  // 9
    "Optimale",  // 10
    "Normale",  // 11
    "Économique",  // 12
    "Brouillon",  // 13
    "Capteur",  // 14
    "Continu",  // 15
    "Espace",  // 16
    "Marque noire",  // 17
    "Type de support",  // 18
    "Papier ordinaire",  // 19
    "Papier mat",  // 20
    "Synthétique mat",  // 21
    "Papier brillant",  // 22
    "Synthétique brillant PET",  // 23
    "Synthétique brillant PP",  // 24
    "Synthétique brillant PP premium",  // 25
    "Synthétique satiné",  // 26
    "Mise à l'échelle",  // 27
    "Aucune",  // 28
    "Ajustement auto",  // 29
    "Largeur du papier",  // 30
    "mm",  // 31
    "Personnalisée",  // 32
    "Réglage de coupe",  // 33
    "Chaque étiquette",  // 34
    "Aucune",  // 35
    "Fin du travail",  // 36
    "Rotation auto",  // 37
    "Activé",  // 38
    "Désactivé",  // 39
    "Calibrage TOF réussi",  // 40
    "Effectuer le calibrage TOF",  // 41
    "Échec du calibrage, réessayer",  // 42
    "Unidirectionnel",  // 43
    "1 - Début d'impression",  // 44
    "2 - Décalage GAUCHE",  // 45
    "3 - Décalage DROIT",  // 46
    "Longueur d'avance",  // 47
    "Ligne de base verticale",  // 48
    "Position de coupe",  // 49
    "Numéro de série",  // 50
    "Version du micrologiciel",  // 51
    "Économie d'énergie",  // 52
    "Langue",  // 53
    "Impossible d'imprimer la page d'alignement",  // 54
    "Appuyez sur OK pour mettre à jour",  // 55
    "Micrologiciel non valide",  // 56
    "Micrologiciel non valide",  // 57
    "Aucun fichier ni USB trouvé",  // 58
    "Insérez une clé USB",  // 59
    "USB introuvable",  // 60
    "Disponible avec espace ou marque noire",  // 61
    "Valeur non valide",  // 62
    "Aucune image chargée",  // 63
    "Impossible d'imprimer la page d'alignement",  // 64
    "ENCRE BAS",  // 65
    "Calibrage requis",  // 66
    "Imprimant",  // 67
    "Médias",  // 68
    // Chinese
    "没有墨水",  // 0
    "低墨水",  // 1
    "已打印",  // 2
    "总打印数",  // 3
    "显示预览",  // 4
    "输入单位",  // 5
    "水平偏移",  // 6
    "垂直偏移",  // 7
    "第1页垂直偏移",  // 8
    "质量",  // 9
    "最佳",  // 10
    "正常",  // 11
    "经济",  // 12
    "草稿",  // 13
    "传感器",  // 14
    "连续纸",  // 15
    "间隙",  // 16
    "黑标",  // 17
    "介质类型",  // 18
    "普通纸",  // 19
    "哑光纸",  // 20
    "哑光合成纸",  // 21
    "光面纸",  // 22
    "光面合成纸 PET",  // 23
    "光面合成纸 PP",  // 24
    "高级光面合成纸 PP",  // 25
    "缎面合成纸",  // 26
    "缩放",  // 27
    "无",  // 28
    "自动适应",  // 29
    "纸张宽度",  // 30
    "mm",  // 31
    "自定义",  // 32
    "切刀设置",  // 33
    "每张标签",  // 34
    "不切",  // 35
    "作业结束",  // 36
    "自动旋转",  // 37
    "启用",  // 38
    "禁用",  // 39
    "TOF校准成功",  // 40
    "执行TOF校准",  // 41
    "校准失败，请重试",  // 42
    "单向打印",  // 43
    "1 - 打印起点",  // 44
    "2 - 左偏移",  // 45
    "3 - 右偏移",  // 46
    "进纸长度",  // 47
    "垂直基线",  // 48
    "切纸位置",  // 49
    "序列号",  // 50
    "固件版本",  // 51
    "节能",  // 52
    "语言",  // 53
    "无法打印对齐页",  // 54
    "按OK升级",  // 55
    "固件无效",  // 56
    "固件无效",  // 57
    "未找到文件或USB",  // 58
    "请插入USB存储器",  // 59
    "未找到USB",  // 60
    "仅在介质为间隙或黑标时可用",  // 61
    "数值无效",  // 62
    "未加载图像",  // 63
    "无法打印对齐页",  // 64
    "打印中",  // 65
    "需要校准",  // 66
    "打印机",  // 67
    "介质",  // 68
    // Japanese
    "インクが\nありません",  // 0
    "インクが少な\nくなりました",  // 1
    "印刷済み",  // 2
    "総印刷数",  // 3
    "プレビュー表示",  // 4
    "入力単位",  // 5
    "横オフセット",  // 6
    "縦オフセット",  // 7
    "縦オフセット 1ページ目",  // 8
    "品質",  // 9
    "最高",  // 10
    "標準",  // 11
    "エコノミー",  // 12
    "ドラフト",  // 13
    "センサー",  // 14
    "連続紙",  // 15
    "ギャップ",  // 16
    "黒マーク",  // 17
    "用紙タイプ",  // 18
    "普通紙",  // 19
    "マット紙",  // 20
    "マット合成紙",  // 21
    "光沢紙",  // 22
    "光沢合成紙 PET",  // 23
    "光沢合成紙 PP",  // 24
    "プレミアム光沢合成紙 PP",  // 25
    "サテン合成紙",  // 26
    "拡大縮小",  // 27
    "なし",  // 28
    "自動調整",  // 29
    "用紙幅",  // 30
    "mm",  // 31
    "カスタム",  // 32
    "カッター設定",  // 33
    "ラベルごと",  // 34
    "カットなし",  // 35
    "ジョブ終了時",  // 36
    "自動回転",  // 37
    "有効",  // 38
    "無効",  // 39
    "キャリブレーションに成功しました。",  // 40
    "TOFキャリブレーションを実行",  // 41
    "キャリブレーション失敗、再試行",  // 42
    "単方向印刷",  // 43
    "1 - 印刷開始位置",  // 44
    "2 - 左オフセット",  // 45
    "3 - 右オフセット",  // 46
    "送り長さ",  // 47
    "垂直基準線",  // 48
    "カット位置",  // 49
    "シリアル番号",  // 50
    "ファームウェアバージョン",  // 51
    "省電力",  // 52
    "言語",  // 53
    "調整ページを印刷できません",  // 54
    "OKを押して更新",  // 55
    "無効なファームウェア",  // 56
    "無効なファームウェア",  // 57
    "ファイルまたはUSBが見つかりません",  // 58
    "USBメモリを挿入してください",  // 59
    "USBが見つかりません",  // 60
    "ギャップまたは黒マーク用紙でのみ使用可能",  // 61
    "無効な値です",  // 62
    "画像が読み込まれていません",  // 63
    "調整ページを印刷できません",  // 64
    "印刷中",  // 65
    "キャリブレーションが必要です",  // 66
    "プリンター",  // 67
    "ラベル用紙  ",  // 68
};

#undef GUI_STR_ENGLISH_ROW

// Printer state texts; states 8, 10, 13 and 14 have none.
const QString printer_sts_str_arr[UI_LANGUAGE_COUNT * PRINTER_STS_COUNT] = {
    // English
    "Not Ready",  // 0
    "Ready",  // 1
    "Printing",  // 2
    "Error",  // 3
    "Error",  // 4
    "Remove Labels from Printer",  // 5
    "Checking Labels",  // 6
    "Cover Open",  // 7
    "",  // 8
    "Checking Printer",  // 9
    "",  // 10
    "Updating Firmware",  // 11
    "Cleanng Printhead",  // 12
    "",  // 13
    "",  // 14
    "Cooling Down, Please Wait",  // 15
    // Korean
    "준비 중",  // 0
    "정상",  // 1
    "인쇄 중",  // 2
    "오 류",  // 3
    "오 류",  // 4
    "용지 없음",  // 5
    "용지 검사 중",  // 6
    "커버 열림",  // 7
    "",  // 8
    "프린터 검사 중",  // 9
    "",  // 10
    "펌웨어 업데이트 중",  // 11
    "헤드 청소 중",  // 12
    "",  // 13
    "",  // 14
    "인쇄 중 대기(과열 방지)",  // 15
    // Spanish
    "No está listo",  // 0
    "Listo",  // 1
    "Impresión",  // 2
    "Error",  // 3
    "Error",  // 4
    "Retirar las etiquetas de la impresora",  // 5
    "Comprobación de las etiquetas",  // 6
    "Tapa abierta",  // 7
    "",  // 8
    "Comprobación de la impresora",  // 9
    "",  // 10
    "Actualización del firmware",  // 11
    "Limpieza del cabezal de impresión",  // 12
    "",  // 13
    "",  // 14
    "Enfriándose, por favor espere",  // 15
    // German
    "Nicht bereit",  // 0
    "Bereit",  // 1
    "Druckausgabe",  // 2
    "Fehler",  // 3
    "Fehler",  // 4
    "Etiketten aus dem Drucker entfernen",  // 5
    "Etiketten Prüfen",  // 6
    "Deckel offen",  // 7
    "",  // 8
    "Prüfen des Druckers",  // 9
    "",  // 10
    "Firmware aktualisieren",  // 11
    "Reinigen des Druckkopfes",  // 12
    "",  // 13
    "",  // 14
    "Abkühlung, bitte warten",  // 15
    // French
    "Pas prêt",  // 0
    "Prêt",  // 1
    "Impression",  // 2
    "Erreur",  // 3
    "Erreur",  // 4
    "Retirer les étiquettes de l'imprimante",  // 5
    "Vérification des étiquettes",  // 6
    "Couvercle ouvert",  // 7
    "",  // 8
    "Vérification de l'imprimante",  // 9
    "",  // 10
    "Mise à jour du micrologiciel",  // 11
    "Nettoyage de la tête d'impression",  // 12
    "",  // 13
    "",  // 14
    "Refroidissement en cours, veuillez attendre",  // 15
    // Chinese
    "未准备好",  // 0
    "准备就绪",  // 1
    "打印",  // 2
    "错误",  // 3
    "错误",  // 4
    "从打印机中删除标签",  // 5
    "检查标签",  // 6
    "盖子打开",  // 7
    "",  // 8
    "检查打印机",  // 9
    "",  // 10
    "更新固件",  // 11
    "清洁打印头",  // 12
    "",  // 13
    "",  // 14
    "降温，请等待",  // 15
    // Japanese
    "準備中",  // 0
    "準備完了",  // 1
    "印刷中",  // 2
    "エラー",  // 3
    "エラー",  // 4
    "プリンターからラベルを取り除いてください",  // 5
    "ラベル確認中",  // 6
    "カバーが開いています",  // 7
    "",  // 8
    "プリンター確認中",  // 9
    "",  // 10
    "ファームウェア更新中",  // 11
    "プリントヘッドクリーニング中",  // 12
    "",  // 13
    "",  // 14
    "冷却中、お待ちください",  // 15
};

// Paper state texts.
const QString paper_sts_str_arr[UI_LANGUAGE_COUNT * PAPER_STS_COUNT] = {
    // English
    "No Labels Available",  // 0
    "Ready",  // 1
    "Ready",  // 2
    "Error",  // 3
    "Error",  // 4
    "Label Roll Near Empty",  // 5
    "Ink Cartridge Unit Error",  // 6
    "Service Module Drive Error",  // 7
    "Label Jam",  // 8
    "Label Sensor Error",  // 9
    "Cover Open",  // 10
    // Korean
    "용지 없음",  // 0
    "용지 정상",  // 1
    "용지 정상",  // 2
    "용지 에러",  // 3
    "용지 에러",  // 4
    "용지 거의 없음",  // 5
    "카트리지 유닛 오류",  // 6
    "서비스 유닛 오류",  // 7
    "용지 걸림",  // 8
    "용지 센서 오류",  // 9
    "커버 열림",  // 10
    // Spanish
    "No hay etiquetas disponibles",  // 0
    "Listo",  // 1
    "Listo",  // 2
    "Error",  // 3
    "Error",  // 4
    "Rollo de etiquetas casi vacío",  // 5
    "Error de la unidad de cartucho de tinta",  // 6
    "Error del módulo de servicio de la unidad",  // 7
    "Atasco de etiquetas",  // 8
    "Error del sensor de etiquetas",  // 9
    "Tapa abierta",  // 10
    // German
    "Keine Etiketten verfügbar",  // 0
    "Bereit",  // 1
    "Bereit",  // 2
    "Fehler",  // 3
    "Fehler",  // 4
    "Etikettenrolle fast leer",  // 5
    "Fehler in der Tintenpatroneneinheit",  // 6
    "Service-Modul Antriebsfehler",  // 7
    "Etikett Jam",  // 8
    "Etikettensensor-Fehler",  // 9
    "Deckel offen",  // 10
    // French
    "Pas d'étiquettes disponibles",  // 0
    "Prêt",  // 1
    "Prêt",  // 2
    "Erreur",  // 3
    "Erreur",  // 4
    "Rouleau d'étiquettes presque vide",  // 5
    "Erreur de l'unité de cartouche d'encre",  // 6
    "Erreur d'entraînement du module de service",  // 7
    "Bourrage papier ",  // 8
    "Erreur du capteur d'étiquettes",  // 9
    "Couvercle ouvert",  // 10
    // Chinese
    "没有可用的标签",  // 0
    "准备就绪",  // 1
    "准备就绪",  // 2
    "错误",  // 3
    "错误",  // 4
    "标签卷将用尽",  // 5
    "墨盒单元错误",  // 6
    "服务模块驱动器错误",  // 7
    "标签卡纸",  // 8
    "标签传感器错误",  // 9
    "盖子打开",  // 10
    // Japanese
    "ラベルがありません",  // 0
    "準備完了",  // 1
    "準備完了",  // 2
    "エラー",  // 3
    "エラー",  // 4
    "ラベルロールが残りわずかです",  // 5
    "インクカートリッジユニットエラー",  // 6
    "サービスモジュール駆動エラー",  // 7
    "ラベル詰まり",  // 8
    "ラベルセンサーエラー",  // 9
    "カバーが開いています",  // 10
};

// Error names by name slot (ERROR_NAME_BITS).
const QString printer_errcode_str_arr[UI_LANGUAGE_COUNT * ERRCODE_NAME_COUNT] = {
    // English
    "COVER",  // 0
    "MOTOR",  // 1
    "SERVICE",  // 2
    "PAPER SENSOR",  // 3
    "PAPER JAM",  // 4
    "PAPER LOAD",  // 5
    "PAPER EMPTY",  // 6
    "NO CARTRIDGE",  // 7
    "INK EMPTY",  // 8
    "REJECT INK",  // 9
    "mechanism not answering",  // 10
    // Korean
    "커버 열림",  // 0
    "모터 오류",  // 1
    "서비스 모듈 문제",  // 2
    "용지 센서 오류",  // 3
    "용지 걸림",  // 4
    "용지 로딩 오류",  // 5
    "용지 없음",  // 6
    "카트리지 없음",  // 7
    "잉크 없음",  // 8
    "잉크 설치 오류",  // 9
    "기구부 응답 없음",  // 10
    // Spanish
    "Tapa abierta",  // 0
    "Error de motor",  // 1
    "Error en el módulo de servicio del cabezal de impresión",  // 2
    "Error del sensor de etiquetas",  // 3
    "Error de atasco de etiquetas",  // 4
    "Error de carga de la etiqueta",  // 5
    "Rollo de etiquetas vacío, instalar nuevo rollo de etiquetas",  // 6
    "Cartucho de tinta no instalado, instalar tinta",  // 7
    "Cartucho de tinta vacío, cambiar de tinta",  // 8
    "Cartucho de tinta no detectado",  // 9
    "El mecanismo no responde",  // 10
    // German
    "Deckel offen",  // 0
    "Motorfehler",  // 1
    "Druckkopf-Service-Modul-Fehler",  // 2
    "Etikettensensor-Fehler",  // 3
    "Etikettenstau-Fehler",  // 4
    "Fehler beim Laden des Etiketts",  // 5
    "Etikettenrolle leer, neue Etikettenrolle einsetzen",  // 6
    "Tintenpatrone ist nicht installiert, Tinte installieren",  // 7
    "Tintenpatrone leer, Tinte wechseln",  // 8
    "Tintenpatrone wird nicht erkannt",  // 9
    "Mechanik antwortet nicht",  // 10
    // French
    "Couvercle ouvert",  // 0
    "Erreur moteur",  // 1
    "Erreur du module de service de la tête d'impression",  // 2
    "Erreur du capteur d'étiquette",  // 3
    "Erreur de bourrage d'étiquette",  // 4
    "Erreur de chargement d'étiquette",  // 5
    "Rouleau d'étiquettes vide, installer un nouveau rouleau d'étiquettes",  // 6
    "Cartouche d'encre non installée, installer l'encre",  // 7
    "Cartouche d'encre vide, changement d'encre",  // 8
    "Cartouche d'encre non détectée",  // 9
    "Le mécanisme ne répond pas",  // 10
    // Chinese
    "盖子打开",  // 0
    "电机错误",  // 1
    "打印头服务模块错误",  // 2
    "标签传感器错误",  // 3
    "标签卡住错误",  // 4
    "标签加载错误",  // 5
    "标签卷空了，安装新的标签卷",  // 6
    "墨盒未安装，安装墨水",  // 7
    "墨水盒空，更换墨水",  // 8
    "未检测到墨水盒",  // 9
    "机构无响应",  // 10
    // Japanese
    "カバーが開いています",  // 0
    "モーターエラー",  // 1
    "プリントヘッドサービスモジュールエラー",  // 2
    "ラベルセンサーエラー",  // 3
    "ラベル詰まりエラー",  // 4
    "ラベル装填エラー",  // 5
    "ラベルロールが空です。新しいラベルロールを取り付けてください",  // 6
    "インクカートリッジが取り付けられていません。インクを取り付けてください",  // 7
    "インクカートリッジが空です。インクを交換してください",  // 8
    "インクカートリッジが認識されません",  // 9
    "メカニズムが応答しません",  // 10
};

// Captions of the six help tabs.
const QString helptab_str_table[UI_LANGUAGE_COUNT * HELPTAB_COUNT] = {
    // English
    "<html><head/><body><p>Support<br>Videos,<br>Software <br>&amp; Manuals</p></body></html>",  // 0
    "<html><head/><body><p>Unpacking<br/>&amp; Setup</p></body></html>",  // 1
    "<html><head/><body><p>Printer<br>Functions</p></body></html>",  // 2
    "<html><head/><body><p>Windows<br/>Driver<br/>Installation</p></body></html>",  // 3
    "<html><head/><body><p>Printing Your<br>First Label</p></body></html>",  // 4
    "<html><head/><body><p>Resolving<br/>Problems</p></body></html>",  // 5
    // Korean
    "<html><head/><body><p>기술 지원 <br>비디오, 소프트웨어 <br>&amp; 메뉴얼</p></body></html>",  // 0
    "<html><head/><body><p>포장 풀기<br/>&amp; 설치</p></body></html>",  // 1
    "<html><head/><body><p>프린터<br>기능</p></body></html>",  // 2
    "<html><head/><body><p>Windows<br/>드라이버<br/>설치</p></body></html>",  // 3
    "<html><head/><body><p>첫 라벨<br>인쇄하기</p></body></html>",  // 4
    "<html><head/><body><p>문제<br/>해결</p></body></html>",  // 5
    // Spanish
    "<html><head/><body><p>Soporte<br>Vídeos,<br>Software <br>y manuales</p></body></html>",  // 0
    "<html><head/><body><p>Desembalaje<br/>y configuración</p></body></html>",  // 1
    "<html><head/><body><p>Funciones de<br>la impresora</p></body></html>",  // 2
    "<html><head/><body><p>Instalación<br/>del controlador<br/>de Windows</p></body></html>",  // 3
    "<html><head/><body><p>Imprimir<br>su primera<br>etiqueta</p></body></html>",  // 4
    "<html><head/><body><p>Solución de<br/>problemas</p></body></html>",  // 5
    // German
    "<html><head/><body><p>Support <br>Videos, <br>Software <br>und Handbücher</p></body></html>",  // 0
    "<html><head/><body><p>Auspacken<br/>und Einrichten</p></body></html>",  // 1
    "<html><head/><body><p>Drucker-<br>funktionen</p></body></html>",  // 2
    "<html><head/><body><p>Windows-<br/>Treiber-<br/>Installation</p></body></html>",  // 3
    "<html><head/><body><p>Das erste Etikett<br>drucken</p></body></html>",  // 4
    "<html><head/><body><p>Probleme<br/>beheben</p></body></html>",  // 5
    // French
    "<html><head/><body><p>Assistance<br>Vidéos,<br>Logiciels <br>&amp; manuels</p></body></html>",  // 0
    "<html><head/><body><p>Déballage<br/>&amp; installation</p></body></html>",  // 1
    "<html><head/><body><p>Fonctions de<br>l'imprimante</p></body></html>",  // 2
    "<html><head/><body><p>Installation<br/>du pilote<br/>Windows</p></body></html>",  // 3
    "<html><head/><body><p>Imprimer<br>votre première<br>étiquette</p></body></html>",  // 4
    "<html><head/><body><p>Résolution<br/>des problèmes</p></body></html>",  // 5
    // Chinese
    "<html><head/><body><p>技术支持<br>视频、软件<br>&amp; 手册</p></body></html>",  // 0
    "<html><head/><body><p>开箱<br/>&amp; 安装</p></body></html>",  // 1
    "<html><head/><body><p>打印机<br>功能</p></body></html>",  // 2
    "<html><head/><body><p>Windows<br/>驱动程序<br/>安装</p></body></html>",  // 3
    "<html><head/><body><p>打印您的<br>第一张标签</p></body></html>",  // 4
    "<html><head/><body><p>解决<br/>问题</p></body></html>",  // 5
    // Japanese
    "<html><head/><body><p>サポート<br>動画、ソフトウェア<br>&amp; マニュアル</p></body></html>",  // 0
    "<html><head/><body><p>開梱<br/>&amp; セットアップ</p></body></html>",  // 1
    "<html><head/><body><p>プリンターの<br>機能</p></body></html>",  // 2
    "<html><head/><body><p>Windows<br/>ドライバーの<br/>インストール</p></body></html>",  // 3
    "<html><head/><body><p>最初のラベルを<br>印刷する</p></body></html>",  // 4
    "<html><head/><body><p>問題の<br/>解決</p></body></html>",  // 5
};
