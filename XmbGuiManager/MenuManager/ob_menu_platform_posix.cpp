/*
 * Refuses the English fallback and runs the power script, blocking until its shell ends.
 */
#include <cstdio>
#include <cstdlib>

#include "MenuManager/ob_menu_platform.h"

bool OBEnglishWhenLanguageUnread() { return false; }

void OBRunPowerScript() {
    if (system("sh ./Scripts/Fastboot.Power.sh") == -1) perror("sh ./Scripts/Fastboot.Power.sh");
}
