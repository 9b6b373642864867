<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>On Wayland only the front window&apos;s title is read; screen text needs an X11 session.</source>
        <translation>Wayland에서는 맨 앞 창의 제목만 읽어요. 화면 텍스트를 읽으려면 X11 세션이 필요해요.</translation>
    </message>
    <message>
        <source>GNOME tells Tolvi which app is in front only through Tolvi&apos;s Shell extension. Turn on Tolvi in the Extensions app (log out and back in first if Tolvi was just installed). Until then, focus time is recorded as unobserved.</source>
        <translation>GNOME에서는 Tolvi 셸 확장을 통해서만 맨 앞 앱을 알 수 있어요. 확장 앱에서 Tolvi를 켜 주세요(Tolvi를 방금 설치했다면 먼저 로그아웃했다가 다시 로그인해 주세요). 그 전까지 집중 시간은 확인할 수 없는 시간으로 기록돼요.</translation>
    </message>
    <message>
        <source>This version of GNOME Shell refuses the installed Tolvi Shell extension as made for other versions. Install the extension of a Tolvi made for it, then log out and back in. Until then, focus time is recorded as unobserved.</source>
        <translation>이 버전의 GNOME 셸은 설치된 Tolvi 셸 확장을 다른 버전용이라며 받아들이지 않아요. 이 버전에 맞게 만든 Tolvi의 확장을 설치한 뒤 로그아웃했다가 다시 로그인해 주세요. 그 전까지 집중 시간은 확인할 수 없는 시간으로 기록돼요.</translation>
    </message>
    <message>
        <source>This desktop doesn&apos;t tell other apps which window is in front, so focus time is recorded as unobserved and nothing on screen is read.</source>
        <translation>이 데스크톱은 맨 앞 창을 다른 앱에 알려 주지 않아서, 집중 시간은 확인할 수 없는 시간으로 기록되고 화면 내용도 읽지 않아요.</translation>
    </message>
</context>
</TS>
