<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <location filename="mainwindow.ui"/>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <location filename="mainwindow.ui"/>
        <source>TAVOLIN INKJET v 1.0</source>
        <translation>TAVOLIN INKJET v 1.0</translation>
    </message>
    <message>
        <location filename="mainwindow.ui"/>
        <source>MENU</source>
        <translation>MENU</translation>
    </message>
    <message>
        <location filename="mainwindow.cpp"/>
        <source>No answer from the printer</source>
        <translation>No answer from the printer</translation>
    </message>
</context>
<context>
    <name>Dialog_information</name>
    <message>
        <location filename="dialog_information.cpp"/>
        <source>No answer</source>
        <translation>No answer</translation>
    </message>
</context>
<context>
    <name>dialog_menu</name>
    <message>
        <location filename="dialog_menu.ui"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location filename="dialog_menu.ui"/>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <location filename="dialog_menu.ui"/>
        <source>Maintenance</source>
        <translation>Maintenance</translation>
    </message>
    <message>
        <location filename="dialog_menu.ui"/>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <location filename="dialog_menu.ui"/>
        <source>Back</source>
        <translation>Back</translation>
    </message>
</context>
</TS>
