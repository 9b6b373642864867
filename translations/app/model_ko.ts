<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>Nicely done. %@ has started.</source>
        <translation>잘했어요. %@ 시간이 시작됐어요.</translation>
    </message>
    <message>
        <source>Nicely done. Next up: %@.</source>
        <translation>잘했어요. 다음은 %@ 시간이에요.</translation>
    </message>
</context>
</TS>
