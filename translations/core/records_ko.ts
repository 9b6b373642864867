<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>Outside Tolvi</source>
        <translation>Tolvi 밖</translation>
    </message>
    <message>
        <source>Unobserved time</source>
        <translation>관찰되지 않은 시간</translation>
    </message>
    <message>
        <source>Tolvi</source>
        <translation>Tolvi</translation>
    </message>
    <message>
        <source>Worked on ‘%@’.</source>
        <extracomment>A window title read from the screen</extracomment>
        <translation>‘%@’ 작업을 했어요.</translation>
    </message>
    <message>
        <source>Also on screen: %@.</source>
        <extracomment>One or two quoted window titles</extracomment>
        <translation>화면에 함께 보인 것: %@.</translation>
    </message>
    <message>
        <source>The screen showed ‘%@’.</source>
        <translation>화면에 ‘%@’ 내용이 보였어요.</translation>
    </message>
    <message>
        <source>The screen showed ‘%@’, then ‘%@’.</source>
        <translation>화면에 ‘%1$@’ 내용이 보였고, 이어서 ‘%2$@’ 내용이 보였어요.</translation>
    </message>
    <message>
        <source>Activity order · %@</source>
        <extracomment>Apps in the order they were used</extracomment>
        <translation>활동 순서 · %@</translation>
    </message>
    <message>
        <source>Most time went to %@, %@.</source>
        <extracomment>App name, then a duration such as 12 minutes</extracomment>
        <translation>가장 많은 시간을 쓴 곳: %1$@, %2$@.</translation>
    </message>
    <message>
        <source>Not enough was observed to tell what this session was about.</source>
        <translation>이번 집중에서 무엇을 했는지 알 수 있을 만큼 관찰된 내용이 없어요.</translation>
    </message>
</context>
</TS>
