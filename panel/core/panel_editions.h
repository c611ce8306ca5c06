// panel_editions.h - edition codes (APPCONFIG/VENDOR) that change the panel.
#ifndef TAVOLIN_PANEL_EDITIONS_H
#define TAVOLIN_PANEL_EDITIONS_H

constexpr int EDITION_STANDARD = 0;
constexpr int EDITION_QUILLO_TABLET = 1;
constexpr int EDITION_ORVENDA = 2;      // the Ukt main screen
constexpr int EDITION_PELLIX = 4;
constexpr int EDITION_QAL_VOTE = 5;     // the ballot main screen; Korean status texts
constexpr int EDITION_QUMARA = 6;

// APPCONFIG/VENDORFUNCTION values.
constexpr int VENDORFUNC_QUMARA_HOST = 1;
constexpr int VENDORFUNC_BRISALTO_MENU = 2;
constexpr int VENDORFUNC_VYXTA_LOGO = 3;

#endif  // TAVOLIN_PANEL_EDITIONS_H
