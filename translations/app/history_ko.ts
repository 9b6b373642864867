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
    <message>
        <source>Today</source>
        <translation>오늘</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>어제</translation>
    </message>
    <message numerus="yes">
        <source>%lld sessions · %lld min</source>
        <translation><numerusform>세션 %lld회 · %lld분</numerusform></translation>
    </message>
    <message>
        <source>Recording is off, so new focus sessions aren&apos;t kept. You can turn it on in Settings.</source>
        <translation>기록이 꺼져 있어서 새 집중 세션이 저장되지 않아요. 설정에서 켤 수 있어요.</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>설정 열기</translation>
    </message>
    <message>
        <source>No History Yet</source>
        <translation>아직 기록이 없어요</translation>
    </message>
    <message>
        <source>When you finish a focus session, the apps you used and their order appear here in color.</source>
        <translation>집중 세션을 마치면 사용한 앱과 그 순서가 여기에 색으로 표시돼요.</translation>
    </message>
    <message>
        <source>%lld</source>
        <translation>%lld</translation>
    </message>
    <message>
        <source>min</source>
        <translation>분</translation>
    </message>
    <message numerus="yes">
        <source>Focused %lld times today</source>
        <translation><numerusform>오늘 %lld번 집중했어요</numerusform></translation>
    </message>
    <message>
        <source>No focus sessions yet today</source>
        <translation>오늘은 아직 집중 세션이 없어요</translation>
    </message>
    <message>
        <source>Today&apos;s Time by App</source>
        <translation>오늘 앱별 시간</translation>
    </message>
    <message>
        <source>Recording Now</source>
        <translation>기록 중</translation>
    </message>
    <message>
        <source>Your path between apps will appear here.</source>
        <translation>앱 사이를 오간 흐름이 여기에 표시돼요.</translation>
    </message>
    <message>
        <source>–</source>
        <translation>–</translation>
    </message>
    <message>
        <source>No activity recorded</source>
        <translation>기록된 활동이 없어요</translation>
    </message>
    <message>
        <source>Shows the detailed activity flow</source>
        <translation>자세한 활동 흐름을 보여줘요</translation>
    </message>
    <message>
        <source>All Activity</source>
        <translation>전체 활동</translation>
    </message>
    <message numerus="yes">
        <source>%lld apps</source>
        <translation><numerusform>앱 %lld개</numerusform></translation>
    </message>
    <message>
        <source>Hover over a bar to see when it was.</source>
        <translation>막대 위에 포인터를 올리면 언제였는지 볼 수 있어요.</translation>
    </message>
    <message>
        <source>· %@</source>
        <translation>· %@</translation>
    </message>
    <message>
        <source>Focus Record</source>
        <translation>집중 기록</translation>
    </message>
    <message numerus="yes">
        <source>%@ focus · %lld apps</source>
        <translation><numerusform>집중 %@ · 앱 %lld개</numerusform></translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>요약</translation>
    </message>
    <message>
        <source>Time in Apps</source>
        <translation>앱별 시간</translation>
    </message>
    <message>
        <source>Read from Screen</source>
        <translation>화면에서 읽은 내용</translation>
    </message>
</context>
</TS>
