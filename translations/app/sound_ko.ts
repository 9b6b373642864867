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
</context>
</TS>
