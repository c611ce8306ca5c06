<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Widget</name>
    <message>
        <source>Widget</source>
        <translation>Widget</translation>
    </message>
    <message>
        <source>DEV
MENU</source>
        <translation>DEV
MENU</translation>
    </message>
    <message>
        <source>MENU</source>
        <translation>MENU</translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Top Margin</source>
        <translation>Top Margin</translation>
    </message>
    <message>
        <source>Bottom Margin</source>
        <translation>Bottom Margin</translation>
    </message>
    <message>
        <source>&lt;p&gt;L&lt;/p&gt;&lt;p&gt;E&lt;/p&gt;&lt;p&gt;F&lt;/p&gt;&lt;p&gt;T&lt;/p&gt;&lt;p&gt;&lt;/p&gt;&lt;p&gt;M&lt;/p&gt;&lt;p&gt;a&lt;/p&gt;&lt;p&gt;r&lt;/p&gt;&lt;p&gt;g&lt;/p&gt;&lt;p&gt;i&lt;/p&gt;&lt;p&gt;n&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOP Margin :</source>
        <translation>TOP Margin :</translation>
    </message>
    <message>
        <source>BOTTOM Margin :</source>
        <translation>BOTTOM Margin :</translation>
    </message>
    <message>
        <source>Left Margin :</source>
        <translation>Left Margin :</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Printing Quality</source>
        <translation>Printing Quality</translation>
    </message>
    <message>
        <source>High (1200 x 600)</source>
        <translation>High (1200 x 600)</translation>
    </message>
    <message>
        <source>Medium (1200 x 600)</source>
        <translation>Medium (1200 x 600)</translation>
    </message>
    <message>
        <source>Low (600 x 600)</source>
        <translation>Low (600 x 600)</translation>
    </message>
    <message>
        <source>Draft (300 x 300)</source>
        <translation>Draft (300 x 300)</translation>
    </message>
    <message>
        <source>UniDirection</source>
        <translation>UniDirection</translation>
    </message>
    <message>
        <source>Media Width :</source>
        <translation>Media Width :</translation>
    </message>
    <message>
        <source>120 mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>Continous</source>
        <translation>Continous</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>BlackMark</source>
        <translation>BlackMark</translation>
    </message>
    <message>
        <source>Media Type</source>
        <translation>Media Type</translation>
    </message>
    <message>
        <source>Matte</source>
        <translation>Matte</translation>
    </message>
    <message>
        <source>Glossy</source>
        <translation>Glossy</translation>
    </message>
    <message>
        <source>Layout Option</source>
        <translation>Layout Option</translation>
    </message>
    <message>
        <source>Not Change</source>
        <translation>Not Change</translation>
    </message>
    <message>
        <source>Auto Fit to Page</source>
        <translation>Auto Fit to Page</translation>
    </message>
    <message>
        <source>Cutting Option</source>
        <translation>Cutting Option</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>After Page</source>
        <translation>After Page</translation>
    </message>
    <message>
        <source>After Printing</source>
        <translation>After Printing</translation>
    </message>
    <message>
        <source>Auto Rotation</source>
        <translation>Auto Rotation</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>Check Media</source>
        <translation>Check Media</translation>
    </message>
    <message>
        <source>Paper Calibration</source>
        <translation>Paper Calibration</translation>
    </message>
    <message>
        <source>Printer Serial Number</source>
        <translation>Printer Serial Number</translation>
    </message>
    <message>
        <source>Power Saving</source>
        <translation>Power Saving</translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>120</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>Sec</source>
        <translation>Sec</translation>
    </message>
    <message>
        <source>Logging</source>
        <translation>Logging</translation>
    </message>
    <message>
        <source>Adapter</source>
        <translation>Adapter</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP Address</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>Subnet Mask</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>DNS</source>
        <translation>DNS</translation>
    </message>
    <message>
        <source>Set Date/Time</source>
        <translation>Set Date/Time</translation>
    </message>
    <message>
        <source>F/W Upgrade</source>
        <translation>F/W Upgrade</translation>
    </message>
    <message>
        <source>Save Logs</source>
        <translation>Save Logs</translation>
    </message>
    <message>
        <source>0 %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label Calibration is success. Label Length is approximately </source>
        <translation>Label Calibration is success. Label Length is approximately </translation>
    </message>
    <message>
        <source>Calibration is success. BM Paper Length is approximately </source>
        <translation>Calibration is success. BM Paper Length is approximately </translation>
    </message>
    <message>
        <source>Invalid Configuration!</source>
        <translation>Invalid Configuration!</translation>
    </message>
    <message>
        <source>Please do label calibration...</source>
        <translation>Please do label calibration...</translation>
    </message>
    <message>
        <source>Continuous media: no calibration needed</source>
        <translation>Continuous media: no calibration needed</translation>
    </message>
    <message>
        <source>Calibration is failed!! Please Calibration again.</source>
        <translation>Calibration is failed!! Please Calibration again.</translation>
    </message>
    <message>
        <source>Image is empty. Load Image.</source>
        <translation>Image is empty. Load Image.</translation>
    </message>
    <message>
        <source>Value is Invalied!</source>
        <translation>Value is Invalied!</translation>
    </message>
    <message>
        <source>&lt;font size = 15&gt; No Such File or Memory Stick &lt;/font&gt;</source>
        <translation>&lt;font size = 15&gt; No Such File or Memory Stick &lt;/font&gt;</translation>
    </message>
    <message>
        <source>&lt;font size = 15&gt; No update/usb_fs_copy_cmd.sh on the Memory Stick &lt;/font&gt;</source>
        <translation>&lt;font size = 15&gt; No update/usb_fs_copy_cmd.sh on the Memory Stick &lt;/font&gt;</translation>
    </message>
    <message>
        <source>USB Storage can not fount.</source>
        <translation>USB Storage can not fount.</translation>
    </message>
    <message>
        <source>Insert USB Storage. (FAT32 file system)!</source>
        <translation>Insert USB Storage. (FAT32 file system)!</translation>
    </message>
</context>
<context>
    <name>ImageDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>CheckBox</source>
        <translation>CheckBox</translation>
    </message>
    <message>
        <source>Download Mode</source>
        <translation>Download Mode</translation>
    </message>
    <message>
        <source>Load Image</source>
        <translation>Load Image</translation>
    </message>
    <message>
        <source>Clear Image</source>
        <translation>Clear Image</translation>
    </message>
    <message>
        <source>Print
(Download Image)</source>
        <translation>Print
(Download Image)</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>STOP
PRINTING</source>
        <translation>STOP
PRINTING</translation>
    </message>
    <message>
        <source>Maintenance</source>
        <translation>Maintenance</translation>
    </message>
    <message>
        <source>Decap Ink</source>
        <translation>Decap Ink</translation>
    </message>
    <message>
        <source>Cap Ink</source>
        <translation>Cap Ink</translation>
    </message>
    <message>
        <source>Servicing</source>
        <translation>Servicing</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Eject</source>
        <translation>Eject</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Printer
Settings</source>
        <translation>Printer
Settings</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Ink Error</source>
        <translation>Ink Error</translation>
    </message>
    <message>
        <source>Paper Error</source>
        <translation>Paper Error</translation>
    </message>
    <message>
        <source>Print Error</source>
        <translation>Print Error</translation>
    </message>
    <message>
        <source>Print
Quality</source>
        <translation>Print
Quality</translation>
    </message>
    <message>
        <source>Photo Mode</source>
        <translation>Photo Mode</translation>
    </message>
    <message>
        <source>Print Copies</source>
        <translation>Print Copies</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Print Mode
(Immediately)</source>
        <translation>Print Mode
(Immediately)</translation>
    </message>
    <message>
        <source>Print Mode
(Download)</source>
        <translation>Print Mode
(Download)</translation>
    </message>
</context>
<context>
    <name>fileexplorer</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Copy To</source>
        <translation>Copy To</translation>
    </message>
    <message>
        <source>OPEN</source>
        <translation>OPEN</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>CLOSE</translation>
    </message>
</context>
<context>
    <name>DialogDirSel</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>printer_test</name>
    <message>
        <source>VENDOR
Tablet</source>
        <translation>VENDOR
Tablet</translation>
    </message>
</context>
<context>
    <name>save_sn_dialog</name>
    <message>
        <source>Input Serial#</source>
        <translation>Input Serial#</translation>
    </message>
    <message>
        <source>Black Mark ADC</source>
        <translation>Black Mark ADC</translation>
    </message>
    <message>
        <source>바코드 스캐너를 USB 에 연결 하고 제품 바코드를 스캔 하십시요. 
  정상 입력된 것을 확인 한 후 저장하십시요. </source>
        <translation>바코드 스캐너를 USB 에 연결 하고 제품 바코드를 스캔 하십시요. 
  정상 입력된 것을 확인 한 후 저장하십시요. </translation>
    </message>
    <message>
        <source>저장</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>삭제</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>닫기</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>Dialog_qal_vote</name>
    <message>
        <source>메   뉴</source>
        <translation>메   뉴</translation>
    </message>
</context>
<context>
    <name>dialog_qal_menu</name>
    <message>
        <source>잉크 교체</source>
        <translation>잉크 교체</translation>
    </message>
    <message>
        <source>잉크 설치</source>
        <translation>잉크 설치</translation>
    </message>
    <message>
        <source>용지 제거</source>
        <translation>용지 제거</translation>
    </message>
    <message>
        <source>헤드 청소</source>
        <translation>헤드 청소</translation>
    </message>
    <message>
        <source>용지 이송 커팅/정렬</source>
        <translation>용지 이송 커팅/정렬</translation>
    </message>
    <message>
        <source>발급기 검사</source>
        <translation>발급기 검사</translation>
    </message>
    <message>
        <source>닫기</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>CDialog_Menu</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Alignment</source>
        <translation>Alignment</translation>
    </message>
    <message>
        <source>Printing Position</source>
        <translation>Printing Position</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>Upgrade(USB)</source>
        <translation>Upgrade(USB)</translation>
    </message>
    <message>
        <source>Special</source>
        <translation>Special</translation>
    </message>
    <message>
        <source>Upgrade(Server)</source>
        <translation>Upgrade(Server)</translation>
    </message>
    <message>
        <source>Admin</source>
        <translation>Admin</translation>
    </message>
    <message>
        <source>Save Log(USB)</source>
        <translation>Save Log(USB)</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>Reboot</translation>
    </message>
    <message>
        <source>System Time</source>
        <translation>System Time</translation>
    </message>
    <message>
        <source>Wi-Fi</source>
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <source>Power Off</source>
        <translation>Power Off</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
</TS>
