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
