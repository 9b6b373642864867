<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Tolvi</name>
    <message>
        <source>chip.soundOff</source>
        <extracomment>Chip that turns the sound off</extracomment>
        <translation>Off</translation>
    </message>
    <message numerus="yes">
        <source>%@ · %lld tracks</source>
        <translation>
            <numerusform>%@ · %lld track</numerusform>
            <numerusform>%@ · %lld tracks</numerusform>
        </translation>
    </message>
</context>
</TS>
