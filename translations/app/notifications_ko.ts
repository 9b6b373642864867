<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>Nicely done</source>
        <translation>잘했어요</translation>
    </message>
    <message>
        <source>Back to it, calmly</source>
        <translation>차분하게 다시 시작해요</translation>
    </message>
    <message>
        <source>Break&apos;s over. Ready for the next focus session?</source>
        <translation>휴식이 끝났어요. 다음 집중 세션을 시작할까요?</translation>
    </message>
    <message>
        <source>Focus session complete. Your break has started.</source>
        <translation>집중 세션을 마쳤어요. 휴식이 시작됐어요.</translation>
    </message>
    <message>
        <source>Focus session complete. Take a break.</source>
        <translation>집중 세션을 마쳤어요. 잠시 쉬어 가세요.</translation>
    </message>
    <message>
        <source>Allow Tolvi's notifications in your desktop's settings.</source>
        <translation>데스크톱 설정에서 Tolvi의 알림을 허용해 주세요.</translation>
    </message>
    <message>
        <source>System notifications are unavailable. While Tolvi is open, a sound marks the end of each session.</source>
        <translation>시스템 알림을 사용할 수 없어요. Tolvi가 열려 있는 동안에는 소리로 세션이 끝났음을 알려 드려요.</translation>
    </message>
</context>
</TS>
