<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>5 Minutes Less</source>
        <translation>5분 줄이기</translation>
    </message>
    <message>
        <source>5 Minutes More</source>
        <translation>5분 늘리기</translation>
    </message>
    <message>
        <source>Time left: %@</source>
        <translation>남은 시간: %@</translation>
    </message>
    <message>
        <source>Reset Timer</source>
        <translation>타이머 초기화</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>일시정지</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>계속하기</translation>
    </message>
    <message>
        <source>Start Break</source>
        <translation>휴식 시작</translation>
    </message>
    <message>
        <source>Start Focus</source>
        <translation>집중 시작</translation>
    </message>
    <message>
        <source>Choose a Sound</source>
        <translation>사운드 선택</translation>
    </message>
    <message>
        <source>Pause Sound</source>
        <translation>사운드 일시정지</translation>
    </message>
    <message>
        <source>Play Sound</source>
        <translation>사운드 재생</translation>
    </message>
    <message>
        <source>Timer Dial</source>
        <translation>타이머 다이얼</translation>
    </message>
</context>
</TS>
