<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>Dismiss Notice</source>
        <translation>알림 닫기</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Timer Type</source>
        <translation>타이머 종류</translation>
    </message>
    <message>
        <source>End this focus session?</source>
        <translation>이번 집중을 끝낼까요?</translation>
    </message>
    <message>
        <source>Start %@</source>
        <translation>%@ 시작</translation>
    </message>
    <message>
        <source>Keep Focusing</source>
        <translation>계속 집중하기</translation>
    </message>
    <message>
        <source>The time you&apos;ve focused so far stays in History.</source>
        <translation>지금까지 집중한 시간은 기록에 남아요.</translation>
    </message>
    <message>
        <source>Playback Position</source>
        <translation>재생 위치</translation>
    </message>
    <message>
        <source>%lld%</source>
        <translation>%lld%</translation>
    </message>
</context>
</TS>
