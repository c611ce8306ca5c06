<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Widget</name>
    <message>
        <source>Widget</source>
        <translation>Widget</translation>
    </message>
    <message>
        <source>DEV
MENU</source>
        <translation>개발
메뉴</translation>
    </message>
    <message>
        <source>MENU</source>
        <translation>메뉴</translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image</source>
        <translation>이미지</translation>
    </message>
    <message>
        <source>Top Margin</source>
        <translation>위 여백</translation>
    </message>
    <message>
        <source>Bottom Margin</source>
        <translation>아래 여백</translation>
    </message>
    <message>
        <source>&lt;p&gt;L&lt;/p&gt;&lt;p&gt;E&lt;/p&gt;&lt;p&gt;F&lt;/p&gt;&lt;p&gt;T&lt;/p&gt;&lt;p&gt;&lt;/p&gt;&lt;p&gt;M&lt;/p&gt;&lt;p&gt;a&lt;/p&gt;&lt;p&gt;r&lt;/p&gt;&lt;p&gt;g&lt;/p&gt;&lt;p&gt;i&lt;/p&gt;&lt;p&gt;n&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOP Margin :</source>
        <translation>위 여백 :</translation>
    </message>
    <message>
        <source>BOTTOM Margin :</source>
        <translation>아래 여백 :</translation>
    </message>
    <message>
        <source>Left Margin :</source>
        <translation>왼쪽 여백 :</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>기본값</translation>
    </message>
    <message>
        <source>Printing Quality</source>
        <translation>인쇄 품질</translation>
    </message>
    <message>
        <source>High (1200 x 600)</source>
        <translation>고품질 (1200 x 600)</translation>
    </message>
    <message>
        <source>Medium (1200 x 600)</source>
        <translation>보통 (1200 x 600)</translation>
    </message>
    <message>
        <source>Low (600 x 600)</source>
        <translation>저품질 (600 x 600)</translation>
    </message>
    <message>
        <source>Draft (300 x 300)</source>
        <translation>초안 (300 x 300)</translation>
    </message>
    <message>
        <source>UniDirection</source>
        <translation>단방향 인쇄</translation>
    </message>
    <message>
        <source>Media Width :</source>
        <translation>용지 폭 :</translation>
    </message>
    <message>
        <source>120 mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media</source>
        <translation>용지</translation>
    </message>
    <message>
        <source>Continous</source>
        <translation>연속 용지</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>라벨</translation>
    </message>
    <message>
        <source>BlackMark</source>
        <translation>블랙마크</translation>
    </message>
    <message>
        <source>Media Type</source>
        <translation>용지 종류</translation>
    </message>
    <message>
        <source>Matte</source>
        <translation>무광</translation>
    </message>
    <message>
        <source>Glossy</source>
        <translation>유광</translation>
    </message>
    <message>
        <source>Layout Option</source>
        <translation>배치 옵션</translation>
    </message>
    <message>
        <source>Not Change</source>
        <translation>변경 안 함</translation>
    </message>
    <message>
        <source>Auto Fit to Page</source>
        <translation>페이지에 맞춤</translation>
    </message>
    <message>
        <source>Cutting Option</source>
        <translation>절단 옵션</translation>
    </message>
    <message>
        <source>None</source>
        <translation>없음</translation>
    </message>
    <message>
        <source>After Page</source>
        <translation>페이지마다</translation>
    </message>
    <message>
        <source>After Printing</source>
        <translation>인쇄 후</translation>
    </message>
    <message>
        <source>Auto Rotation</source>
        <translation>자동 회전</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>사용 안 함</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>Check Media</source>
        <translation>용지 확인</translation>
    </message>
    <message>
        <source>Paper Calibration</source>
        <translation>용지 보정</translation>
    </message>
    <message>
        <source>Printer Serial Number</source>
        <translation>프린터 일련번호</translation>
    </message>
    <message>
        <source>Power Saving</source>
        <translation>절전</translation>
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
        <translation>끄기</translation>
    </message>
    <message>
        <source>Sec</source>
        <translation>초</translation>
    </message>
    <message>
        <source>Logging</source>
        <translation>로그 기록</translation>
    </message>
    <message>
        <source>Adapter</source>
        <translation>어댑터</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 주소</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>서브넷 마스크</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>게이트웨이</translation>
    </message>
    <message>
        <source>DNS</source>
        <translation>DNS</translation>
    </message>
    <message>
        <source>Set Date/Time</source>
        <translation>날짜/시간 설정</translation>
    </message>
    <message>
        <source>F/W Upgrade</source>
        <translation>펌웨어 업그레이드</translation>
    </message>
    <message>
        <source>Save Logs</source>
        <translation>로그 저장</translation>
    </message>
    <message>
        <source>0 %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label Calibration is success. Label Length is approximately </source>
        <translation>라벨 보정 성공. 라벨 길이 약 </translation>
    </message>
    <message>
        <source>Calibration is success. BM Paper Length is approximately </source>
        <translation>보정 성공. 블랙마크 용지 길이 약 </translation>
    </message>
    <message>
        <source>Invalid Configuration!</source>
        <translation>잘못된 설정!</translation>
    </message>
    <message>
        <source>Please do label calibration...</source>
        <translation>라벨 보정을 해 주세요...</translation>
    </message>
    <message>
        <source>Continuous media: no calibration needed</source>
        <translation>연속 용지: 보정이 필요 없습니다</translation>
    </message>
    <message>
        <source>Calibration is failed!! Please Calibration again.</source>
        <translation>보정 실패!! 다시 보정해 주세요.</translation>
    </message>
    <message>
        <source>Image is empty. Load Image.</source>
        <translation>이미지가 없습니다. 이미지를 불러오세요.</translation>
    </message>
    <message>
        <source>Value is Invalied!</source>
        <translation>값이 올바르지 않습니다!</translation>
    </message>
    <message>
        <source>&lt;font size = 15&gt; No Such File or Memory Stick &lt;/font&gt;</source>
        <translation>&lt;font size = 15&gt; 파일 또는 USB 메모리가 없습니다 &lt;/font&gt;</translation>
    </message>
    <message>
        <source>&lt;font size = 15&gt; No update/usb_fs_copy_cmd.sh on the Memory Stick &lt;/font&gt;</source>
        <translation>&lt;font size = 15&gt; USB 메모리에 update/usb_fs_copy_cmd.sh 파일이 없습니다 &lt;/font&gt;</translation>
    </message>
    <message>
        <source>USB Storage can not fount.</source>
        <translation>USB 저장 장치를 찾을 수 없습니다.</translation>
    </message>
    <message>
        <source>Insert USB Storage. (FAT32 file system)!</source>
        <translation>USB 저장 장치를 넣어 주세요. (FAT32 파일 시스템)!</translation>
    </message>
</context>
<context>
    <name>ImageDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CheckBox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Mode</source>
        <translation>다운로드 모드</translation>
    </message>
    <message>
        <source>Load Image</source>
        <translation>이미지 불러오기</translation>
    </message>
    <message>
        <source>Clear Image</source>
        <translation>이미지 지우기</translation>
    </message>
    <message>
        <source>Print
(Download Image)</source>
        <translation>인쇄
(다운로드 이미지)</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>인쇄</translation>
    </message>
    <message>
        <source>STOP
PRINTING</source>
        <translation>인쇄
중지</translation>
    </message>
    <message>
        <source>Maintenance</source>
        <translation>유지보수</translation>
    </message>
    <message>
        <source>Decap Ink</source>
        <translation>잉크 캡 열기</translation>
    </message>
    <message>
        <source>Cap Ink</source>
        <translation>잉크 캡 닫기</translation>
    </message>
    <message>
        <source>Servicing</source>
        <translation>서비싱</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>용지 이송</translation>
    </message>
    <message>
        <source>Eject</source>
        <translation>배출</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>커팅</translation>
    </message>
    <message>
        <source>Printer
Settings</source>
        <translation>프린터
설정</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>상태</translation>
    </message>
    <message>
        <source>Ink Error</source>
        <translation>잉크 오류</translation>
    </message>
    <message>
        <source>Paper Error</source>
        <translation>용지 오류</translation>
    </message>
    <message>
        <source>Print Error</source>
        <translation>인쇄 오류</translation>
    </message>
    <message>
        <source>Print
Quality</source>
        <translation>인쇄
품질</translation>
    </message>
    <message>
        <source>Photo Mode</source>
        <translation>사진 모드</translation>
    </message>
    <message>
        <source>Print Copies</source>
        <translation>인쇄 매수</translation>
    </message>
    <message>
        <source>+</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Print Mode
(Immediately)</source>
        <translation>인쇄 모드
(즉시)</translation>
    </message>
    <message>
        <source>Print Mode
(Download)</source>
        <translation>인쇄 모드
(다운로드)</translation>
    </message>
</context>
<context>
    <name>fileexplorer</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>파일 이름:</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>Copy To</source>
        <translation>복사</translation>
    </message>
    <message>
        <source>OPEN</source>
        <translation>열기</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>DialogDirSel</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select</source>
        <translation>선택</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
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
        <translation>설정</translation>
    </message>
    <message>
        <source>Alignment</source>
        <translation>헤드 정렬</translation>
    </message>
    <message>
        <source>Printing Position</source>
        <translation>인쇄위치조정</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>프린터</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>네트워크</translation>
    </message>
    <message>
        <source>Upgrade(USB)</source>
        <translation>펌웨어 업데이트</translation>
    </message>
    <message>
        <source>Special</source>
        <translation>특수 설정</translation>
    </message>
    <message>
        <source>Upgrade(Server)</source>
        <translation>서버 업데이트</translation>
    </message>
    <message>
        <source>Admin</source>
        <translation>관리자 설정</translation>
    </message>
    <message>
        <source>Save Log(USB)</source>
        <translation>로그 저장</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>재시작</translation>
    </message>
    <message>
        <source>System Time</source>
        <translation>시간 설정</translation>
    </message>
    <message>
        <source>Wi-Fi</source>
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <source>Power Off</source>
        <translation>전원 끄기</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
</context>
</TS>
