@echo off
rem The earlier build's setup, run in place of the disc search: the update
rem starts from nothing.
>>Scripts\scripts.log echo Scripts\setup.cmd
>Scripts\update.state echo 0
