<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<!-- English needs only its counted texts: every other key is its own English. -->
<context>
    <name>Tolvi</name>
    <message numerus="yes">
        <source>%lld sessions · %lld min</source>
        <translation><numerusform>%lld session · %lld min</numerusform><numerusform>%lld sessions · %lld min</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>Focused %lld times today</source>
        <translation><numerusform>Focused %lld time today</numerusform><numerusform>Focused %lld times today</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%lld apps</source>
        <translation><numerusform>%lld app</numerusform><numerusform>%lld apps</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%@ focus · %lld apps</source>
        <translation><numerusform>%@ focus · %lld app</numerusform><numerusform>%@ focus · %lld apps</numerusform></translation>
    </message>
</context>
</TS>
