@echo off
rem Start-up of the installer: a fresh progress state for Scripts\TaskUpdate.cmd.
>>Scripts\scripts.log echo Scripts\Startup.cmd
>Scripts\update.state echo 0
