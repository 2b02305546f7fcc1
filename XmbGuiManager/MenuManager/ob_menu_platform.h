// What the menu manager base does differently on each system; one
// implementation file per platform.
#pragma once

// Whether a language table that does not read falls back to English.
bool OBEnglishWhenLanguageUnread();

// Runs the power script the power key starts.
void OBRunPowerScript();
