<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>Sound off</source>
        <translation>소리 끔</translation>
    </message>
    <message>
        <source>Random mix</source>
        <translation>랜덤 믹스</translation>
    </message>
    <message>
        <source>Waves</source>
        <translation>파도</translation>
    </message>
    <message>
        <source>Rain</source>
        <translation>빗소리</translation>
    </message>
    <message>
        <source>Fire</source>
        <translation>모닥불</translation>
    </message>
    <message>
        <source>Jazz</source>
        <translation>재즈</translation>
    </message>
    <message>
        <source>Lo-fi</source>
        <translation>로파이</translation>
    </message>
    <message>
        <source>Ancient</source>
        <translation>고대</translation>
    </message>
    <message>
        <source>Renaissance</source>
        <translation>르네상스</translation>
    </message>
    <message>
        <source>Baroque</source>
        <translation>바로크</translation>
    </message>
    <message>
        <source>Classical</source>
        <translation>고전주의</translation>
    </message>
    <message>
        <source>Romantic</source>
        <translation>낭만주의</translation>
    </message>
    <message>
        <source>Late Romantic</source>
        <translation>후기 낭만주의</translation>
    </message>
    <message>
        <source>Impressionism</source>
        <translation>인상주의</translation>
    </message>
    <message>
        <source>Ragtime</source>
        <translation>래그타임</translation>
    </message>
    <message>
        <source>Japanese folk</source>
        <translation>일본 민요</translation>
    </message>
    <message>
        <source>Chinese folk</source>
        <translation>중국 민요</translation>
    </message>
    <message>
        <source>South Asian folk</source>
        <translation>남아시아 민요</translation>
    </message>
    <message>
        <source>West Asian folk</source>
        <translation>서아시아 민요</translation>
    </message>
    <message>
        <source>African folk</source>
        <translation>아프리카 민요</translation>
    </message>
    <message>
        <source>European folk</source>
        <translation>유럽 민요</translation>
    </message>
    <message>
        <source>Folk of the Americas</source>
        <translation>아메리카 민요</translation>
    </message>
    <message>
        <source>Oceanian folk</source>
        <translation>오세아니아 민요</translation>
    </message>
    <message>
        <source>Music downloads aren't available yet.</source>
        <translation>음악 다운로드는 아직 사용할 수 없어요.</translation>
    </message>
    <message>
        <source>Couldn't download the playlist. Check your connection and try again.</source>
        <translation>재생 목록을 다운로드하지 못했어요. 연결을 확인하고 다시 시도해 주세요.</translation>
    </message>
    <message>
        <source>The download was incomplete. Please try again.</source>
        <translation>다운로드가 완료되지 않았어요. 다시 시도해 주세요.</translation>
    </message>
</context>
</TS>
