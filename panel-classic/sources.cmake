# The files of appUkt's own (panel-classic/), by name. A name that a panel/
# folder also declares replaces that file in the appUkt target; the others
# are appUkt's alone. main.cpp is appUkt's entry point (panel/CMakeLists.txt).
set(TAVOLIN_CLASSIC_SOURCES
  panel_program.cpp
  classic_startup.cpp classic_startup.h
  widget.cpp widget.h widget.ui
  panel_classic.qrc
  dialog_setting_network_save.cpp
)
# Tab 1 of the main screen, and the picture path it shares with the image
# print screen and the demo menu's Image Editor: PDF pages through
# poppler-qt5 (also as the page chooser's source), the older image print
# screen's form, modes and (absent) pen line, the older file dialogs, and the
# label editor's opening length.
list(APPEND TAVOLIN_CLASSIC_SOURCES
  widget_image.cpp
  picture_file.cpp picture_file.h
  page_select_pdf.cpp page_select_pdf.h
  imagedialog.ui imagedialog_download.cpp imagedialog_pen.cpp imagedialog_pdf.cpp imagedialog_pause.cpp
  fileexplorer.ui fileexplorer_captions.cpp fileexplorer_trigger.cpp fileexplorer_preview.cpp
  dialogdirsel.ui
  dialog_labeleditor_length.cpp
  dialog_demo_menu_picture.cpp
)
# The factory test hub's and the serial dialog's differences (the shared forms
# lose some controls at construction), and the older ballot window and menu.
list(APPEND TAVOLIN_CLASSIC_SOURCES
  printer_test_edition.cpp
  save_sn_dialog_build.cpp
  dialog_qal_vote_buttons.cpp dialog_qal_vote_fwline.cpp
  dialog_qal_menu.ui dialog_qal_menu_extra.cpp
)
# The margin entry of the main screen's margin tab and the printing margins
# dialog.
list(APPEND TAVOLIN_CLASSIC_SOURCES
  margin_entry.cpp margin_entry.h
)
# Tabs 2 to 5 of the main screen: margins, quality, media and calibration,
# system and network, the USB stick functions and the hidden service entry.
list(APPEND TAVOLIN_CLASSIC_SOURCES
  widget_settings.cpp
  widget_network.cpp
  widget_usb.cpp
)
# The older system menu's form and its edition set-up, the printer settings
# dialog's media choice and calibration poll, the alignment dialog (also the
# test hub's), the margins dialog and its margin entry.
list(APPEND TAVOLIN_CLASSIC_SOURCES
  cdialog_menu.ui cdialog_menu_setup.cpp
  setting_printer_media.cpp setting_printer_poll.cpp
  dialog_headalignment.cpp dialog_headalignment.h dialog_headalignment.ui printer_test_alignment.cpp
  dialog_printposition.cpp dialog_printposition.h dialog_printposition.ui
)
