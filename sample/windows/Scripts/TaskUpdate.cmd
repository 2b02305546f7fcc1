@echo off
rem One progress line of the update: the percentage kept in Scripts\update.state,
rem 25 more at each run, then "done". With Scripts\update.fail present the
rem update fails once it is half done.
>>Scripts\scripts.log echo Scripts\TaskUpdate.cmd
set n=0
if exist Scripts\update.state set /p n=<Scripts\update.state
if exist Scripts\update.fail if %n% GEQ 50 (
  echo failed
  exit /b 0
)
if %n% GEQ 100 (
  echo done
  exit /b 0
)
echo %n%
set /a n=n+25
>Scripts\update.state echo %n%
