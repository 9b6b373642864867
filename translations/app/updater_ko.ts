<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>Tolvi</name>
    <message>
        <source>Tolvi is up to date.</source>
        <translation>Tolvi가 최신 버전이에요.</translation>
    </message>
    <message>
        <source>Couldn&apos;t check for updates. Please try again later.</source>
        <translation>업데이트를 확인하지 못했어요. 잠시 후 다시 시도해 주세요.</translation>
    </message>
    <message>
        <source>Downloading Update</source>
        <translation>업데이트 다운로드 중</translation>
    </message>
    <message>
        <source>Update ready.</source>
        <translation>업데이트가 준비됐어요.</translation>
    </message>
    <message>
        <source>Relaunch Now</source>
        <translation>지금 다시 시작</translation>
    </message>
    <message>
        <source>Install When Tolvi Quits</source>
        <translation>Tolvi를 종료할 때 설치</translation>
    </message>
</context>
</TS>
