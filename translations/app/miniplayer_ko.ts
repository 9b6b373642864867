<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>Mini Player</source>
        <translation>미니 플레이어</translation>
    </message>
    <message>
        <source>Close Mini Player</source>
        <translation>미니 플레이어 닫기</translation>
    </message>
</context>
</TS>
