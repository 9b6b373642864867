<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>General</source>
        <translation>일반</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>언어</translation>
    </message>
    <message>
        <source>Follow Device Language</source>
        <translation>기기 언어 따르기</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>화면 모드</translation>
    </message>
    <message>
        <source>System</source>
        <translation>시스템</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>라이트</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>다크</translation>
    </message>
    <message>
        <source>Open Tolvi at Login</source>
        <translation>로그인할 때 Tolvi 열기</translation>
    </message>
    <message>
        <source>Couldn&apos;t change opening at login. Check your desktop&apos;s startup applications.</source>
        <translation>로그인할 때 열기 설정을 바꾸지 못했어요. 데스크톱의 시작 프로그램 설정을 확인해 주세요.</translation>
    </message>
    <message>
        <source>Hide Tray Icon</source>
        <translation>트레이 아이콘 숨기기</translation>
    </message>
    <message>
        <source>Open Tolvi from your applications menu instead.</source>
        <translation>대신 응용 프로그램 메뉴에서 Tolvi를 열어 주세요.</translation>
    </message>
    <message>
        <source>Timer</source>
        <translation>타이머</translation>
    </message>
    <message>
        <source>Break</source>
        <translation>휴식</translation>
    </message>
    <message>
        <source>%lld min</source>
        <translation>%lld분</translation>
    </message>
    <message>
        <source>Start Breaks Automatically</source>
        <translation>휴식 자동으로 시작하기</translation>
    </message>
    <message>
        <source>Notifications and Sound</source>
        <translation>알림과 소리</translation>
    </message>
    <message>
        <source>Completion Notifications</source>
        <translation>완료 알림</translation>
    </message>
    <message>
        <source>Open Notification Settings</source>
        <translation>알림 설정 열기</translation>
    </message>
    <message>
        <source>Completion Sound</source>
        <translation>완료 소리</translation>
    </message>
    <message>
        <source>Keep Sound Playing During Breaks</source>
        <translation>휴식 중에도 소리 계속 재생하기</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>기록</translation>
    </message>
    <message>
        <source>Record Focus Activity</source>
        <translation>집중 활동 기록하기</translation>
    </message>
    <message>
        <source>Keeps which apps you used while focusing, and in what order.</source>
        <translation>집중하는 동안 어떤 앱을 어떤 순서로 썼는지 남겨요.</translation>
    </message>
    <message>
        <source>Also Record What&apos;s on Screen</source>
        <translation>화면 내용도 기록하기</translation>
    </message>
    <message>
        <source>Reads the front window&apos;s title and a few lines of text to add to the summary.</source>
        <translation>맨 앞 창의 제목과 텍스트 몇 줄을 읽어 요약에 더해요.</translation>
    </message>
    <message>
        <source>Screen Recording is off, so Tolvi can&apos;t read what&apos;s on screen.</source>
        <translation>화면 기록이 꺼져 있어서 Tolvi가 화면 내용을 읽을 수 없어요.</translation>
    </message>
    <message>
        <source>Allow Again</source>
        <translation>다시 허용하기</translation>
    </message>
    <message>
        <source>Screen images are never saved. Only window titles and short text stay on this device. Time that couldn&apos;t be observed is shown in gray.</source>
        <translation>화면 이미지는 절대 저장하지 않아요. 창 제목과 짧은 텍스트만 이 기기에 남아요. 확인할 수 없었던 시간은 회색으로 보여요.</translation>
    </message>
    <message>
        <source>To Record What&apos;s on Screen</source>
        <translation>화면 내용을 기록하려면</translation>
    </message>
    <message>
        <source>While you focus, Tolvi reads the front window&apos;s title and a few lines of text for a more detailed recap. This needs permission to record the screen.</source>
        <translation>집중하는 동안 Tolvi가 맨 앞 창의 제목과 텍스트 몇 줄을 읽어 더 자세한 요약을 만들어요. 이를 위해 화면 기록 권한이 필요해요.</translation>
    </message>
    <message>
        <source>Allow Screen Recording</source>
        <translation>화면 기록 허용하기</translation>
    </message>
    <message>
        <source>Allow Tolvi to record the screen when your desktop asks.</source>
        <translation>데스크톱이 물어보면 Tolvi의 화면 기록을 허용해 주세요.</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>설정 열기</translation>
    </message>
    <message>
        <source>Reopen Tolvi</source>
        <translation>Tolvi 다시 열기</translation>
    </message>
    <message>
        <source>Your desktop applies the permission when Tolvi reopens. Your timer and record carry on.</source>
        <translation>Tolvi를 다시 열면 데스크톱이 권한을 적용해요. 타이머와 기록은 그대로 이어져요.</translation>
    </message>
    <message>
        <source>Reopen</source>
        <translation>다시 열기</translation>
    </message>
    <message>
        <source>Screen images are never saved. Only titles and short text stay on this computer.</source>
        <translation>화면 이미지는 절대 저장하지 않아요. 제목과 짧은 텍스트만 이 컴퓨터에 남아요.</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>나중에</translation>
    </message>
    <message>
        <source>Step %lld</source>
        <translation>%lld단계</translation>
    </message>
    <message>
        <source>Step %lld, done</source>
        <translation>%lld단계, 완료</translation>
    </message>
    <message>
        <source>%lld</source>
        <translation>%lld</translation>
    </message>
    <message>
        <source>Screen Recording is on. Tolvi now records what&apos;s on screen too.</source>
        <translation>화면 기록이 켜졌어요. 이제 Tolvi가 화면 내용도 기록해요.</translation>
    </message>
    <message>
        <source>Screen Recording is still off. You can turn it on again in Settings.</source>
        <translation>화면 기록이 아직 꺼져 있어요. 설정에서 다시 켤 수 있어요.</translation>
    </message>
</context>
</TS>
