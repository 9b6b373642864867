<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>Progress</source>
        <translation>진행률</translation>
    </message>
    <message>
        <source>Open Tolvi</source>
        <translation>Tolvi 열기</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>No Sound</source>
        <translation>사운드 없음</translation>
    </message>
    <message>
        <source>Choose a sound</source>
        <translation>사운드를 골라 주세요</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>선택</translation>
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
        <source>Start Over</source>
        <translation>처음부터 다시</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>Quit Tolvi</source>
        <translation>Tolvi 종료</translation>
    </message>
    <message>
        <source>Next Track</source>
        <translation>다음 트랙</translation>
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
        <source>Open Mini Player</source>
        <translation>미니 플레이어 열기</translation>
    </message>
</context>
</TS>
