#include "main_options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kUsage[] = {
    "Usage: tamboro [option][option][option]... ",
    "option:",
    "  --system <parameter>: ",
    "\t\t\t  <parameter> can be one of following system:",
    "\t\t\t\tsdl(default)",
    "\t\t\t\txll",
    "\t\t\t\tfbdev",
    "  --sel_item <id>: ",
    "\t\t\t  Select item <id> after start up. ",
    "\t\t\t  If <id> is positive, tamboro select item in the right side. ",
    "\t\t\t  If <id> is negative, tamboro select item in the left side. ",
    "\t\t\t  Default <id> = 0",
    "  --sel_sub_item <id>:",
    "\t\t\t  Select sub item <id> after start up. ",
    "\t\t\t  Default <id> = 0",
    "  --activate <value>: ",
    "\t\t\t  Activate selected item if <value> is not zero.",
    "\t\t\t  Default <value> = 0",
    "  --show_cursor <value>: ",
    "\t\t\t  Shows cursor if <value> is not zero.",
    "\t\t\t  Default <value> = 1",
    "  --extra_startup_script <script>:",
    "\t\t\t  If this option is set, <script> will be run before the ",
    "\t\t\t  menu GUI startup.",
    "\t\t\t  If <script> exit with status 1, tamboro will exit ",
    "\t\t\t  immediately without launching the menu GUI.",
    "  --fb_mode <value>: ",
    "\t\t\t  Tamboro is FB Mode if <value> is not zero.",
    "\t\t\t  Default <value> = 0",
    "  --extra_post_startup_script <script>:",
    "\t\t\t  If this option is set, <script> will be run AFTER the ",
    "\t\t\t  menu's background displayed and BEFORE GUI startup.",
    "\t\t\t  If <script> exit with status 1, tamboro will exit ",
    "\t\t\t  immediately without launching the menu GUI.",
    "  --auto_windows <value>:",
    "\t\t\t  If <value>, tamboro will auto go to windows in <value> seconds. ",
    "\t\t\t  Default <value> = 0",
    "  --background <path>:",
    "\t\t\t  Use the picture in <path> as the default background. ",
    "  --uix <path>:",
    "\t\t\t  Use the UIX file in <path> to replace original GUI setting. ",
    "\t\t\t  Default <path> = Config/Moravel.uix",
    "  --default_language <id>:",
    "\t\t\t  Use the default_language <id> to replace original Selecting. ",
    "\t\t\t  Default <id> = en_US",
    "  --default_keyboard <id>:",
    "\t\t\t  Use the default_keyboard <id> to replace original Selecting. ",
    "\t\t\t  Default <id> = us",
    "  --resolution <WxH>:",
    "\t\t\t  Set resolution: W is screen Width; H is screen Height",
    "\t\t\t  Default <WxH> = 1024x600",
    "  --exit_after_eula <value>:",
    "\t\t\t  Exit After Eula if <value> is not zero",
    "\t\t\t  Default <value> = 1",
    "  --mode <value>:",
    "\t\t\t  MessageBox mode if <value> is message_box",
    "\t\t\t  Default <value> = 0",
    "\tMessageBox parameter:",
    "\t  --mb_title <string>:",
    "\t\t\t  Set MessageBox title to <string>.",
    "\t  --mb_message <string>:",
    "\t\t\t  Set Messagebox message to <string>.",
    "\t  --mb_style <style>:",
    "\t\t\t  While --message_box is used, this option set message box to ",
    "\t\t\t  be created with different style according to <style>.",
    "\t\t<style> can be one of following:",
    "\t\t  ok",
    "\t\t  okcancel",
    "\t\t  abortretryignore",
    "\t\t  yesnocancel",
    "\t\t  yesno",
    "\t\t  abortretryignore",
    "\t\t  retrycancel",
    "\t  Note that, while <string> is a string ID in language string table,",
    "\t  the string representing that ID will be used instead.",
    "  --help:",
    "\t\t\t  Show this help message",
};

// The resolution "<W>x<H>" with both sides positive; what follows the
// height (a refresh rate such as "@60", a blank) is not read.
bool ParseResolution(const char* text, int* w, int* h) {
    int width = 0, height = 0;
    if (sscanf(text, "%dx%d", &width, &height) != 2) return false;
    if (width <= 0 || height <= 0) return false;
    *w = width;
    *h = height;
    return true;
}

}  // namespace

std::string OBOptionSettingKey(const char* option) {
    std::string key = "__";
    const char* name = option;
    if (strncmp(name, "--", 2) == 0) name += 2;
    bool upper = true;
    for (const char* p = name; *p; ++p) {
        if (*p == '_') {
            upper = true;
            continue;
        }
        key += upper ? (char)toupper((unsigned char)*p) : *p;
        upper = false;
    }
    return key;
}

void OBParseOptions(int argc, const char* const* argv, SConfiguration* config) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strncmp(arg, "--", 2) != 0 || arg[2] == 0) continue;
        if (strcmp(arg, "--help") == 0) {
            config->bHelp = TRUE;
            continue;
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "tamboro: option %s needs a value\n", arg);
            break;
        }
        const char* value = argv[++i];
        if (strcmp(arg, "--system") == 0) {
            config->system = value;
        } else if (strcmp(arg, "--show_cursor") == 0) {
            config->showCursor = atoi(value);
        } else if (strcmp(arg, "--extra_startup_script") == 0) {
            config->extraStartupScript = value;
        } else if (strcmp(arg, "--background") == 0) {
            config->background = value;
        } else if (strcmp(arg, "--resolution") == 0) {
            if (!ParseResolution(value, &config->screenWidth, &config->screenHeight))
                fprintf(stderr, "tamboro: resolution \"%s\" is not <W>x<H>\n", value);
        } else {
            if (strcmp(arg, "--mode") == 0) config->mode = strcmp(value, "message_box") == 0 ? 1 : 0;
            else if (strcmp(arg, "--sel_item") == 0) config->selItem = atoi(value);
            else if (strcmp(arg, "--sel_sub_item") == 0) config->selSubItem = atoi(value);
            else if (strcmp(arg, "--activate") == 0) config->activate = atoi(value);
            config->extraArgs.emplace_back(OBOptionSettingKey(arg), value);
        }
    }
}

void OBPrintUsage(FILE* out) {
    for (const char* line : kUsage) fprintf(out, "%s\n", line);
    fprintf(out, "\n");
}
