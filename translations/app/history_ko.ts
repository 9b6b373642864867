<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>Activity Flow</source>
        <translation>활동 흐름</translation>
    </message>
    <message>
        <source>+%lld</source>
        <translation>+%lld</translation>
    </message>
</context>
</TS>
