@echo off
rem One step of Config\UpdateList.xml.
>>Scripts\scripts.log echo Scripts\UpdateStep.cmd %*
