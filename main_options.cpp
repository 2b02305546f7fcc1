/*
 * Turns the command line into an SConfiguration and prints the usage text. Arguments are read as
 * pairs of option and value; some options fill fields of their own, and the rest are passed on as
 * settings keys with their values. The help option is only noted in the configuration, so printing
 * the text is a separate call. That text is one table shared by the programs, filtered by a bit
 * for each program.
 */
#include "main_options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The usage text, line by line without the line ends; `programs` names the
// programs whose text holds the line.
enum : unsigned {
    // One bit per program, shifted by its EOBProgram value: 1, 2 and 4, so kAll is 7. ShowHelp
    // builds the same bit from its argument, so a new program needs a bit here and in kAll.
    kTamboro = 1u << EOBProgram_Tamboro,
    kSetuvo = 1u << EOBProgram_Setuvo,
    kWelkara = 1u << EOBProgram_Welkara,
    kAll = kTamboro | kSetuvo | kWelkara,
};

// Lines are printed in table order, so a line for one program alone stands where it should appear
// in that program's text.
const struct {
    const char* text;
    unsigned programs;
} kUsage[] = {
    {"Usage: tamboro [option][option][option]... ", kAll},
    {"option:", kAll},
    {"  --system <parameter>: ", kAll},
    {"\t\t\t  <parameter> can be one of following system:", kAll},
    {"\t\t\t\tsdl(default)", kAll},
    {"\t\t\t\txll", kAll},
    {"\t\t\t\tfbdev", kAll},
    {"  --sel_item <id>: ", kAll},
    {"\t\t\t  Select item <id> after start up. ", kAll},
    {"\t\t\t  If <id> is positive, tamboro select item in the right side. ", kAll},
    {"\t\t\t  If <id> is negative, tamboro select item in the left side. ", kAll},
    {"\t\t\t  Default <id> = 0", kAll},
    {"  --sel_sub_item <id>:", kAll},
    {"\t\t\t  Select sub item <id> after start up. ", kAll},
    {"\t\t\t  Default <id> = 0", kAll},
    {"  --activate <value>: ", kAll},
    {"\t\t\t  Activate selected item if <value> is not zero.", kAll},
    {"\t\t\t  Default <value> = 0", kAll},
    {"  --show_cursor <value>: ", kAll},
    {"\t\t\t  Shows cursor if <value> is not zero.", kAll},
    {"\t\t\t  Default <value> = 1", kAll},
    {"  --extra_startup_script <script>:", kAll},
    {"\t\t\t  If this option is set, <script> will be run before the ", kAll},
    {"\t\t\t  menu GUI startup.", kAll},
    {"\t\t\t  If <script> exit with status 1, tamboro will exit ", kAll},
    {"\t\t\t  immediately without launching the menu GUI.", kAll},
    {"  --fb_mode <value>: ", kAll},
    {"\t\t\t  Tamboro is FB Mode if <value> is not zero.", kAll},
    {"\t\t\t  Default <value> = 0", kAll},
    {"  --extra_post_startup_script <script>:", kAll},
    {"\t\t\t  If this option is set, <script> will be run AFTER the ", kAll},
    {"\t\t\t  menu's background displayed and BEFORE GUI startup.", kAll},
    {"\t\t\t  If <script> exit with status 1, tamboro will exit ", kAll},
    {"\t\t\t  immediately without launching the menu GUI.", kAll},
    {"  --auto_windows <value>:", kAll},
    {"\t\t\t  If <value>, tamboro will auto go to windows in <value> seconds. ", kAll},
    {"\t\t\t  Default <value> = 0", kAll},
    {"  --background <path>:", kAll},
    {"\t\t\t  Use the picture in <path> as the default background. ", kAll},
    {"  --uix <path>:", kAll},
    {"\t\t\t  Use the UIX file in <path> to replace original GUI setting. ", kAll},
    {"\t\t\t  Default <path> = Config/Moravel.uix", kAll},
    {"  --default_language <id>:", kAll},
    {"\t\t\t  Use the default_language <id> to replace original Selecting. ", kAll},
    {"\t\t\t  Default <id> = en_US", kAll},
    {"  --default_keyboard <id>:", kAll},
    {"\t\t\t  Use the default_keyboard <id> to replace original Selecting. ", kAll},
    {"\t\t\t  Default <id> = us", kAll},
    {"  --resolution <WxH>:", kAll},
    {"\t\t\t  Set resolution: W is screen Width; H is screen Height", kAll},
    {"\t\t\t  Default <WxH> = 1024x600", kAll},
    {"  --exit_after_eula <value>:", kAll},
    {"\t\t\t  Exit After Eula if <value> is not zero", kAll},
    {"\t\t\t  Default <value> = 1", kAll},
    {"  --mode <value>:", kAll},
    {"\t\t\t  MessageBox mode if <value> is message_box", kAll},
    {"\t\t\t  Default <value> = 0", kAll},
    {"\tMessageBox parameter:", kAll},
    {"\t  --mb_title <string>:", kAll},
    {"\t\t\t  Set MessageBox title to <string>.", kAll},
    {"\t  --mb_message <string>:", kAll},
    {"\t\t\t  Set Messagebox message to <string>.", kAll},
    {"\t  --mb_style <style>:", kAll},
    {"\t\t\t  While --message_box is used, this option set message box to ", kAll},
    {"\t\t\t  be created with different style according to <style>.", kAll},
    {"\t\t<style> can be one of following:", kAll},
    {"\t\t  ok", kAll},
    {"\t\t  okcancel", kAll},
    {"\t\t  abortretryignore", kAll},
    {"\t\t  yesnocancel", kAll},
    {"\t\t  yesno", kAll},
    {"\t\t  abortretryignore", kTamboro},
    {"\t\t  retrycancel", kAll},
    {"\t\t  custom", kSetuvo},
    {"\t  Note that, while <string> is a string ID in language string table,", kAll},
    {"\t  the string representing that ID will be used instead.", kAll},
    {"  --dont_save_config <value>:", kSetuvo},
    {"\t\t\t  Tamboro will not save its config if <value> is not zero.", kSetuvo},
    {"\t\t\t  Default <value> = 0", kSetuvo},
    {"  --install_path <value>:", kSetuvo},
    {"\t\t\t  Set the install path of loopback files.", kSetuvo},
    {"\t\t\t  Default <value> = /mnt2/root/Moravel", kSetuvo},
    {"  --win_util_path <value>:", kSetuvo},
    {"\t\t\t  Set the install path of Windows utils of Moravel.", kSetuvo},
    {"\t\t\t  Default <value> = /mnt2/win/MoravelUtil", kSetuvo},
    {"  --help:", kAll},
    {"\t\t\t  Show this help message", kAll},
};

// The resolution "<W>x<H>" with both sides positive; what follows the
// height (a refresh rate such as "@60", a blank) is not read.
bool ParseResolution(const char* text, int* w, int* h) {
    int width = 0, height = 0;
    // "1280x720@60" yields 1280 and 720, since reading stops after the second number; "1280" alone
    // yields one number and is refused. The outputs are written only after both checks, so a
    // refused text leaves the caller's size as it was.
    if (sscanf(text, "%dx%d", &width, &height) != 2) return false;
    if (width <= 0 || height <= 0) return false;
    *w = width;
    *h = height;
    return true;
}

// The name put in front of messages on the error output; it follows the build, not argv[0].
const char* ProgramName() {
    switch (kOBThisProgram) {
    case EOBProgram_Setuvo:
        return "Setuvo";
    case EOBProgram_Welkara:
        return "Welkara";
    default:
        return "tamboro";
    }
}

}  // namespace

std::string OBOptionSettingKey(const char* option) {
    std::string key = "__";
    const char* name = option;
    // The dashes are optional: "mb_title" and "--mb_title" give the same key.
    if (strncmp(name, "--", 2) == 0) name += 2;
    bool upper = true;
    for (const char* p = name; *p; ++p) {
        // An underscore is dropped and only marks the next character for upper case, so
        // "--sel_sub_item" becomes "__SelSubItem". Several underscores in a row act as one.
        if (*p == '_') {
            upper = true;
            continue;
        }
        // The cast is needed because toupper is undefined for negative char values other than EOF.
        // Characters that are not marked keep their case.
        key += upper ? (char)toupper((unsigned char)*p) : *p;
        upper = false;
    }
    return key;
}

void processArguments(int argc, const char* const* argv, SConfiguration* config) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Words without leading dashes, and a bare "--", are passed over without taking a value.
        if (strncmp(arg, "--", 2) != 0 || arg[2] == 0) continue;
        // Help is the one option without a value, so it is tested before the next argument is
        // consumed. Reading goes on after it, and later options still count.
        if (strcmp(arg, "--help") == 0) {
            config->bHelp = TRUE;
            continue;
        }
        // Options read before this one stay in effect.
        if (i + 1 >= argc) {
            fprintf(stderr, "%s: option %s needs a value\n", ProgramName(), arg);
            break;
        }
        // The next argument is the value whatever it looks like: after "--system", even "--help"
        // is taken as the system's name. Stepping i here keeps the loop from reading the value as
        // an option.
        const char* value = argv[++i];
        if (strcmp(arg, "--system") == 0) {
            config->system = value;
        } else if (strcmp(arg, "--show_cursor") == 0) {
            // atoi gives 0 for text that does not start with a number, so "--show_cursor yes"
            // stores 0.
            config->showCursor = atoi(value);
        } else if (strcmp(arg, "--extra_startup_script") == 0) {
            config->extraStartupScript = value;
        } else if (strcmp(arg, "--background") == 0) {
            config->background = value;
        } else if (strcmp(arg, "--resolution") == 0) {
            if (!ParseResolution(value, &config->screenWidth, &config->screenHeight))
                fprintf(stderr, "%s: resolution \"%s\" is not <W>x<H>\n", ProgramName(), value);
        } else {
            // These options fill a field and also go into extraArgs: "--mode message_box" sets
            // mode to 1 and adds ("__Mode", "message_box"). The options handled in the branches
            // above do not reach extraArgs.
            if (strcmp(arg, "--mode") == 0) config->mode = strcmp(value, "message_box") == 0 ? 1 : 0;
            else if (strcmp(arg, "--sel_item") == 0) config->selItem = atoi(value);
            else if (strcmp(arg, "--sel_sub_item") == 0) config->selSubItem = atoi(value);
            else if (strcmp(arg, "--activate") == 0) config->activate = atoi(value);
            // Names not known here are kept as well: "--auto_windows 30" becomes ("__AutoWindows",
            // "30"). A repeated option adds another entry instead of replacing the first, so the
            // reader of the list decides which one counts.
            config->extraArgs.emplace_back(OBOptionSettingKey(arg), value);
        }
    }
}

void ShowHelp(FILE* out, EOBProgram program) {
    // For Setuvo the bit is 2, which matches both kSetuvo and kAll lines.
    for (const auto& line : kUsage)
        if (line.programs & (1u << program)) fprintf(out, "%s\n", line.text);
    fprintf(out, "\n");
}
