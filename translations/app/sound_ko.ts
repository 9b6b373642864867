<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>Tolvi</source>
        <translation>Tolvi</translation>
    </message>
    <message>
        <source>Couldn&apos;t find the audio file.</source>
        <translation>오디오 파일을 찾을 수 없어요.</translation>
    </message>
    <message>
        <source>Couldn&apos;t play the sound.</source>
        <translation>소리를 재생할 수 없어요.</translation>
    </message>
    <message>
        <source>Couldn&apos;t stream this track. Check your connection and try again.</source>
        <translation>이 트랙을 스트리밍할 수 없어요. 연결 상태를 확인하고 다시 시도해 주세요.</translation>
    </message>
    <message>
        <source>Couldn&apos;t remove the download. Please try again.</source>
        <translation>다운로드한 파일을 삭제할 수 없어요. 다시 시도해 주세요.</translation>
    </message>

    <message>
        <source>chip.soundOff</source>
        <translation>끄기</translation>
    </message>
    <message>
        <source>Choose a Sound</source>
        <translation>사운드 선택</translation>
    </message>
    <message>
        <source>Available Offline</source>
        <translation>오프라인 재생 가능</translation>
    </message>
    <message>
        <source>Random mix plays music saved on this device.</source>
        <translation>랜덤 믹스는 이 기기에 저장된 음악을 재생해요.</translation>
    </message>
    <message>
        <source>Download Options</source>
        <translation>다운로드 옵션</translation>
    </message>
    <message>
        <source>Remove Download</source>
        <translation>다운로드 삭제</translation>
    </message>
    <message>
        <source>No Sound</source>
        <translation>사운드 없음</translation>
    </message>
    <message>
        <source>Focus in quiet. Choose a sound above to start listening.</source>
        <translation>조용히 집중해 보세요. 위에서 사운드를 고르면 재생이 시작돼요.</translation>
    </message>
    <message numerus="yes">
        <source>%@ · %lld tracks</source>
        <translation>
            <numerusform>%@ · %lld곡</numerusform>
        </translation>
    </message>
    <message>
        <source>%@ · Repeating</source>
        <translation>%@ · 반복 재생</translation>
    </message>
    <message>
        <source>Show Queue</source>
        <translation>재생 목록 보기</translation>
    </message>
    <message>
        <source>Show Cover</source>
        <translation>커버 보기</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>셔플</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>이전 곡</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>다음 곡</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>재생</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>일시정지</translation>
    </message>
    <message>
        <source>Repeat One</source>
        <translation>한 곡 반복</translation>
    </message>
    <message>
        <source>On</source>
        <translation>켬</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>끔</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>볼륨</translation>
    </message>
    <message>
        <source>%@, Pause</source>
        <translation>%@, 일시정지</translation>
    </message>
    <message>
        <source>%@, Play</source>
        <translation>%@, 재생</translation>
    </message>
</context>
</TS>
