@echo off
rem After the disc's setup, and when the disc search is cancelled: the update
rem starts from nothing.
>>Scripts\scripts.log echo Scripts\TaskCancel.cmd
>Scripts\update.state echo 0
