#include "MenuManager/ob_menu_platform.h"
#include "util_win.h"

// The installer reads the English table when the chosen one does not read.
bool OBEnglishWhenLanguageUnread() { return true; }

void OBRunPowerScript() { RunCommand("sh ./Scripts/Power.sh"); }
