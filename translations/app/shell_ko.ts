<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>Focus</source>
        <translation>집중</translation>
    </message>
    <message>
        <source>History</source>
        <translation>기록</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>페이지</translation>
    </message>
    <message>
        <source>View</source>
        <translation>보기</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>설정…</translation>
    </message>
    <message>
        <source>Quit Tolvi</source>
        <translation>Tolvi 종료</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>업데이트 확인…</translation>
    </message>
    <message>
        <source>Start Focus</source>
        <translation>집중 시작</translation>
    </message>
    <message>
        <source>Pause Focus</source>
        <translation>집중 일시정지</translation>
    </message>
    <message>
        <source>Start Over</source>
        <translation>처음부터 다시</translation>
    </message>
    <message>
        <source>Play Sound</source>
        <translation>사운드 재생</translation>
    </message>
    <message>
        <source>Pause Sound</source>
        <translation>사운드 일시정지</translation>
    </message>
    <message>
        <source>Next Track</source>
        <translation>다음 트랙</translation>
    </message>
    <message>
        <source>Choose a Sound</source>
        <translation>사운드 선택</translation>
    </message>
    <message>
        <source>Open Mini Player</source>
        <translation>미니 플레이어 열기</translation>
    </message>
    <message>
        <source>Open Mini Player · Ctrl+Alt+M</source>
        <translation>미니 플레이어 열기 · Ctrl+Alt+M</translation>
    </message>
    <message>
        <source>Choose a Sound · Ctrl+L</source>
        <translation>사운드 선택 · Ctrl+L</translation>
    </message>
    <message>
        <source>Tolvi is still running</source>
        <translation>Tolvi가 계속 실행 중이에요</translation>
    </message>
    <message>
        <source>Open Tolvi again from your applications to bring its window back.</source>
        <translation>앱 목록에서 Tolvi를 다시 열면 창이 돌아와요.</translation>
    </message>
</context>
</TS>
