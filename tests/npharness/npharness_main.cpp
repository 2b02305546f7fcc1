// npharness: loads one plug-in, creates an instance in an X window, runs a
// page script against its scriptable object and reports what happened.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "npharness_core.h"

namespace {

// Turns one command line into one plug-in run: options are parsed into a record, libraries are
// preloaded here or in a forked parent, and a harness then loads the plug-in and takes it from
// initialization to shutdown. Between those ends it opens a window, binds the page's `plugin`
// object, runs the page script, makes the --call and takes the screenshot, in that order, since
// each step needs what the earlier ones set up. With --info it prints what the library says of
// itself and stops there. Results go to stdout as lines, and the exit status tells which stage
// failed.
const char kUsage[] =
    "usage: npharness --plugin PATH [--mime TYPE] [--page FILE.js] [--url URL] [--arg N=V]...\n"
    "                 [--size WxH] [--offset X,Y] [--no-window] [--info] [--call METHOD [ARG]...]\n"
    "                 [--table-size N] [--table-version N] [--log FILE] [--shot FILE.png] [--timeout S]\n"
    "                 [--serve PREFIX=DIR]... [--seekable] [--preload LIB]... [--fork]\n";

// Negative table values mean the option was not given and the harness's own table stays as it is.
struct Options {
  std::string plugin, mime, page, url, log, shot;
  std::vector<std::pair<std::string, std::string>> args;
  std::vector<std::pair<std::string, std::string>> served;
  std::vector<std::string> preload;
  bool seekable = false;
  bool fork = false;
  npharness::WindowGeometry geometry;
  bool window = true;
  bool info = false;
  bool call = false;
  std::vector<std::string> callArgs;
  long tableSize = -1;
  long tableVersion = -1;
  double timeout = 10;
};

// Fills `o` from left to right, so a repeated single-value option keeps its last value while the
// list options add up. False means the usage text and exit status 2; an unknown option, a missing
// value or no --plugin gives it.
bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument whatever it looks like, even one that starts with "--", and moves
    // `i` past it so that the loop does not read it as an option.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--plugin") {
      if (!value(&o->plugin)) return false;
    } else if (a == "--mime") {
      if (!value(&o->mime)) return false;
    } else if (a == "--page") {
      if (!value(&o->page)) return false;
    } else if (a == "--url") {
      if (!value(&o->url)) return false;
    } else if (a == "--log") {
      if (!value(&o->log)) return false;
    } else if (a == "--shot") {
      if (!value(&o->shot)) return false;
    } else if (a == "--arg") {
      if (!value(&v)) return false;
      // Splits at the first '=', so "a=b=c" gives the name "a" and the value "b=c".
      size_t eq = v.find('=');
      if (eq == std::string::npos) return false;
      o->args.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--size") {
      // Both numbers must convert: "640x480" gives 2, while "640" gives 1 and is refused.
      if (!value(&v) || std::sscanf(v.c_str(), "%ux%u", &o->geometry.width, &o->geometry.height) != 2) {
        return false;
      }
    } else if (a == "--offset") {
      if (!value(&v) || std::sscanf(v.c_str(), "%d,%d", &o->geometry.x, &o->geometry.y) != 2) return false;
    } else if (a == "--serve") {
      if (!value(&v)) return false;
      size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return false;
      o->served.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--preload") {
      if (!value(&v)) return false;
      o->preload.push_back(v);
    } else if (a == "--fork") {
      o->fork = true;
    } else if (a == "--seekable") {
      o->seekable = true;
    } else if (a == "--no-window") {
      o->window = false;
    } else if (a == "--info") {
      o->info = true;
    } else if (a == "--call") {
      o->call = true;
      // The method and its arguments run up to the next option.
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) o->callArgs.push_back(argv[++i]);
      // The first entry is the method name, which main reads without a check of its own.
      if (o->callArgs.empty()) return false;
    } else if (a == "--table-size") {
      if (!value(&v)) return false;
      // Base 0 also takes hexadecimal and octal: "0x10" is 16.
      o->tableSize = std::strtol(v.c_str(), nullptr, 0);
    } else if (a == "--table-version") {
      if (!value(&v)) return false;
      o->tableVersion = std::strtol(v.c_str(), nullptr, 0);
    } else if (a == "--timeout") {
      if (!value(&v)) return false;
      o->timeout = std::strtod(v.c_str(), nullptr);
    } else {
      return false;
    }
  }
  return !o->plugin.empty();
}

// The first MIME type of a description "type:suffixes:text;...".
std::string firstMime(const char* description) {
  // A null description becomes an empty string here, as std::string must not be built from null.
  // Without a ':' or ';' the whole text is the type.
  std::string d = description ? description : "";
  return d.substr(0, d.find_first_of(":;"));
}

void printCounters(npharness::Harness& h, const char* when) {
  for (const auto& counter : h.counters()) {
    std::printf("%s %s %d\n", when, counter.first.c_str(), counter.second);
  }
}

// Pushes a --call argument: integral numbers, other numbers, true/false,
// else the text.
void pushCallArg(duk_context* ctx, const std::string& text) {
  char* end = nullptr;
  double d = std::strtod(text.c_str(), &end);
  // The number must use up the whole text: "12" is pushed as a number, "12px" as a string. The
  // empty text needs its own test, because strtod then leaves `end` at the terminator and it would
  // pass as 0.
  if (!text.empty() && end && *end == '\0') {
    duk_push_number(ctx, d);
  } else if (text == "true" || text == "false") {
    duk_push_boolean(ctx, text == "true");
  } else {
    duk_push_string(ctx, text.c_str());
  }
}

// Opens the libraries a browser would already hold, as it holds other
// plug-ins; they stay loaded until the process ends.
bool preload(const std::vector<std::string>& libraries) {
  for (const auto& library : libraries) {
    // The handle is dropped on purpose, as nothing closes the library again. RTLD_LOCAL keeps its
    // symbols from resolving those of libraries loaded later.
    if (!dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      std::fprintf(stderr, "npharness: cannot preload %s: %s\n", library.c_str(), dlerror());
      return false;
    }
  }
  return true;
}

// --fork: the instance runs in a child, as in browsers that keep plug-ins
// out of their own process, while the parent alone holds the preloaded
// libraries. The child starts once the parent has them. Answers -1 in the
// child, else the parent's exit status.
int forkInstanceProcess(const std::vector<std::string>& libraries) {
  // The pipe carries one byte from parent to child: 1 when all libraries are loaded, 0 when one
  // failed. The parent loads them only after the fork, so the child's memory never has them
  // mapped.
  int ready[2];
  if (pipe(ready) != 0) return 2;
  // Output still buffered at the fork would be copied into the child and could be written twice.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    // While the child held its own copy of the write end, its read could not see end of file if
    // the parent died.
    close(ready[1]);
    char byte = 0;
    ssize_t got = read(ready[0], &byte, 1);
    close(ready[0]);
    // _exit leaves out the exit handlers and stream buffers inherited from the parent.
    if (got != 1 || byte != 1) _exit(2);
    return -1;
  }
  close(ready[0]);
  const char byte = preload(libraries) ? 1 : 0;
  // A byte that does not arrive ends the child at end of file.
  const bool sent = write(ready[1], &byte, 1) == 1;
  close(ready[1]);
  if (!sent) std::fputs("npharness: cannot start the instance process\n", stderr);
  int status = 0;
  // A signal may interrupt the wait; only other errors give up on the child.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 2;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // The shell's convention for a death by signal: signal 11 gives 139.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

// Exit status: 0 for success, 1 when NP_Initialize or the instance's creation fails, 2 for usage,
// preload, log or load errors, 3 for a script error, 4 for a time-out, 5 for a failed screenshot.
// Otherwise a page that asks for exit supplies its own code.
int main(int argc, char** argv) {
  // Xlib wants this before any other of its calls in the process.
  XInitThreads();
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Line buffering keeps the lines already printed if the plug-in crashes, also when stdout is a
  // pipe or a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (o.fork) {
    int status = forkInstanceProcess(o.preload);
    // The parent ends here with the child's status; only the child, which got -1, goes on, without
    // preloading anything itself.
    if (status >= 0) return status;
  } else if (!preload(o.preload)) {
    return 2;
  }
  FILE* logFile = o.log.empty() ? stderr : std::fopen(o.log.c_str(), "w");
  if (!logFile) {
    std::fprintf(stderr, "npharness: cannot write %s\n", o.log.c_str());
    return 2;
  }
  // Read while the page runs: each call's line is there when it returns.
  std::setvbuf(logFile, nullptr, _IOLBF, 0);
  int status = 0;
  {
    // The harness lives in this inner block so that it is destroyed before the log it writes to is
    // closed.
    npharness::Harness h(logFile);
    h.streams().setSeekable(o.seekable);
    for (const auto& served : o.served) h.streams().serve(served.first, served.second);
    std::string error;
    if (!h.load(o.plugin, &error)) {
      std::fprintf(stderr, "npharness: %s\n", error.c_str());
      return 2;
    }
    const npharness::PluginEntries& e = h.entries();
    const char* mimeDescription = e.getMIMEDescription ? e.getMIMEDescription() : nullptr;
    const std::string mime = o.mime.empty() ? firstMime(mimeDescription) : o.mime;

    if (o.info) {
      const char* name = nullptr;
      const char* description = nullptr;
      NPBool xembed = 0;
      // A library without NP_GetValue counts as failing with 1, so the lines below print "(none)".
      NPError nameError = e.getValue ? e.getValue(nullptr, NPPVpluginNameString, &name) : 1;
      NPError descError = e.getValue ? e.getValue(nullptr, NPPVpluginDescriptionString, &description) : 1;
      NPError xembedError = e.getValue ? e.getValue(nullptr, NPPVpluginNeedsXEmbed, &xembed) : 1;
      std::printf("mime: %s\n", mimeDescription ? mimeDescription : "(none)");
      std::printf("name: %s\n", nameError == 0 && name ? name : "(none)");
      std::printf("description: %s\n", descError == 0 && description ? description : "(none)");
      std::printf("version: %s\n", e.getPluginVersion ? e.getPluginVersion() : "(none)");
      std::printf("NP_GetValue(needs-xembed): %d\n", xembedError);
      if (xembedError != NPERR_NO_ERROR) {
        // Asked of an instance, as the library needs one for it.
        NPNetscapeFuncs table = h.browserFuncs();
        NPError init = h.initialize(&table);
        NPError created = init;
        npharness::Instance* instance = init == 0 ? h.newInstance(mime, o.args, &created) : nullptr;
        if (instance) {
          xembedError = h.pluginFuncs().getvalue(&instance->npp, NPPVpluginNeedsXEmbed, &xembed);
          // The instance must be gone before NP_Shutdown.
          h.destroy(instance);
        }
        if (init == 0) h.shutdown();
      }
      std::printf("needs-xembed: %s\n", xembedError == 0 ? (xembed ? "true" : "false") : "(none)");
      return 0;
    }

    NPNetscapeFuncs table = h.browserFuncs();
    if (o.tableVersion >= 0) table.version = static_cast<uint16_t>(o.tableVersion);
    if (o.tableSize > 0) table.size = static_cast<uint16_t>(o.tableSize);
    // Size 0 passes no table at all, a positive size replaces the table's own, and a negative one
    // leaves it.
    NPError init = h.initialize(o.tableSize == 0 ? nullptr : &table);
    std::printf("NP_Initialize: %d\n", init);
    if (init != NPERR_NO_ERROR) return 1;

    NPError created = 0;
    npharness::Instance* instance = h.newInstance(mime, o.args, &created);
    std::printf("NPP_New: %d\n", created);
    if (!instance) {
      std::printf("NP_Shutdown: %d\n", h.shutdown());
      return 1;
    }
    h.setMainInstance(instance);
    // Without DISPLAY the run goes on windowless rather than failing.
    if (o.window && std::getenv("DISPLAY")) {
      NPError set = h.openWindow(instance, o.geometry);
      std::printf("NPP_SetWindow: %d\n", set);
      if (instance->plug) std::printf("plug-window 0x%lx\n", instance->plug);
    }

    std::string url = o.url;
    if (url.empty() && !o.page.empty()) {
      char resolved[PATH_MAX];
      url = std::string("file://") + (realpath(o.page.c_str(), resolved) ? resolved : o.page.c_str());
    }
    if (!url.empty()) h.setPageUrl(url);
    // Done before the page runs, since both the page and --call reach the instance through this
    // global.
    h.bindPlugin(instance);

    if (!o.page.empty()) {
      std::ifstream in(o.page);
      std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Reading through the buffer iterators does not set the stream's flags, so a file that
      // opened but is empty still runs as an empty script.
      if (!in && code.empty()) {
        std::printf("script error: cannot read %s\n", o.page.c_str());
        status = 3;
      } else if (!h.eval(code, o.page, &error)) {
        std::printf("script error: %s\n", error.c_str());
        // A page has to ask for exit; one that never does ends here as a time-out.
        status = 3;
      } else if (!h.runLoop(o.timeout)) {
        std::printf("timeout after %g s\n", o.timeout);
        status = 4;
      } else {
        status = h.exitCode();
      }
    } else {
      // With no page there is no loop, so calls the plug-in queued so far are run here.
      h.drainAsync();
    }

    // The page may have destroyed the instance already.
    if (o.call && h.mainInstance() && h.mainInstance()->live) {
      duk_context* ctx = h.ctx();
      duk_get_global_string(ctx, "plugin");
      duk_push_string(ctx, o.callArgs[0].c_str());
      for (size_t i = 1; i < o.callArgs.size(); ++i) pushCallArg(ctx, o.callArgs[i]);
      // The object lies below the method name and the arguments: with two arguments `callArgs`
      // holds 3 entries and the index is -2 - 2 = -4.
      if (duk_pcall_prop(ctx, -2 - static_cast<duk_idx_t>(o.callArgs.size() - 1),
                         static_cast<duk_idx_t>(o.callArgs.size() - 1)) == DUK_EXEC_SUCCESS) {
        std::printf("%s\n", duk_safe_to_string(ctx, -1));
      } else {
        std::printf("script error: %s\n", duk_safe_to_string(ctx, -1));
        status = 3;
      }
      // The call replaced the name and arguments with one result or error, which leaves that and
      // `plugin` to pop.
      duk_pop_2(ctx);
    }

    // Taken while the instance and its window still exist. An earlier failure keeps its status
    // over the 5.
    if (!o.shot.empty() && !h.screenshot(o.shot, &error)) {
      std::printf("shot failed: %s\n", error.c_str());
      status = status ? status : 5;
    }
    // The harness keeps the record of a destroyed instance, so the flag can still be read here.
    if (instance->live) std::printf("NPP_Destroy: %d\n", h.destroy(instance));
    // Printed on both sides of NP_Shutdown, to tell what outlives the instance from what outlives
    // the shutdown.
    printCounters(h, "after-destroy");
    std::printf("NP_Shutdown: %d\n", h.shutdown());
    printCounters(h, "after-shutdown");
  }
  if (logFile != stderr) std::fclose(logFile);
  return status;
}
