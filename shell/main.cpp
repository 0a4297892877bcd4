// Start-up: reads the program's own options (--help, --version, --ini), makes sure there is a
// display to open windows on, registers the program's resources and the progress bar class,
// takes the catalog named on the command line, reads the key lists of the INI file and runs the
// main window as a modal dialog. The program has no message loop of its own; when the main
// window ends, it ends.
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "resources/version.h"
#include "shell/shell.h"
#include "program/program_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: vantro [--ini PATH] [CATALOG]\n"
    "Keep and search a catalog of the files in software-archive index listings.\n"
    "\n"
    "  CATALOG      the catalog (.dbf) to open at start\n"
    "  --ini PATH   the INI file to read and save the settings in\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "  --           the next argument is the catalog, even when it starts with \"-\"\n"
    "\n"
    "The INI file is vantro.ini beside the program when it can be written there, else\n"
    "$XDG_CONFIG_HOME/vantro/vantro.ini (~/.config/vantro/vantro.ini), made on the first run.\n"
    "vantro-cli does the same work from a terminal. See vantro(1).\n";

struct StartOptions {
  const char* ini = nullptr;
  bool help = false;
  bool version = false;
  const char* unknown = nullptr;  // the first option we do not know
  bool iniWithoutPath = false;
  std::vector<char*> rest;  // the program name, the window system's options and the catalog
};

// Our options are taken out before the window system sees the command line, so that --help and
// --version work where no window can be opened. Single-dash options are the window system's.
StartOptions ReadOptions(int argc, char** argv) {
  StartOptions options;
  options.rest.push_back(argv[0]);
  bool operandsOnly = false;
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    if (operandsOnly || std::strncmp(arg, "--", 2) != 0) {
      options.rest.push_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      operandsOnly = true;
    } else if (std::strcmp(arg, "--help") == 0) {
      options.help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options.version = true;
    } else if (std::strcmp(arg, "--ini") == 0) {
      if (i + 1 < argc)
        options.ini = argv[++i];
      else
        options.iniWithoutPath = true;
    } else if (std::strncmp(arg, "--ini=", 6) == 0) {
      options.ini = arg + 6;
    } else if (!options.unknown) {
      options.unknown = arg;
    }
  }
  options.rest.push_back(nullptr);
  return options;
}

// A local X display (":N", ":N.S", "unix:N") whose server is gone: nothing answers on its socket,
// neither the abstract one nor the one in /tmp/.X11-unix. Other forms are taken on trust.
bool LocalDisplayIsGone(const char* display) {
  const char* colon = std::strrchr(display, ':');
  if (!colon || !(colon == display || std::strncmp(display, "unix:", 5) == 0)) return false;
  char* end = nullptr;
  const long number = std::strtol(colon + 1, &end, 10);
  if (end == colon + 1 || number < 0 || (*end != '\0' && *end != '.')) return false;
  char path[64];
  std::snprintf(path, sizeof path, "/tmp/.X11-unix/X%ld", number);
  for (const bool abstract : {true, false}) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte and is as long as its text.
    CopyCut(path, address.sun_path + (abstract ? 1 : 0), int(sizeof address.sun_path - 1));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) +
                                       std::strlen(path) + (abstract ? 0 : 1));
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    if (answered) return false;
  }
  return true;
}

// Where Qt would find no display it aborts; say so in one line instead. A toolkit platform named
// outright (offscreen, for instance) and a Wayland display are taken as they are.
const char* NoDisplayReason() {
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && value[0]) return nullptr;
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !display[0]) return "DISPLAY is not set";
  if (LocalDisplayIsGone(display)) return "no X server answers on DISPLAY";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  StartOptions options = ReadOptions(argc, argv);
  if (options.unknown) {
    std::fprintf(stderr, "vantro: unknown option %s (see vantro --help)\n", options.unknown);
    return kExitUsage;
  }
  if (options.iniWithoutPath) {
    std::fprintf(stderr, "vantro: --ini needs the path of an INI file (see vantro --help)\n");
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("vantro %s\n", VANTRO_VERSION);
    return 0;
  }
  if (const char* reason = NoDisplayReason()) {
    std::fprintf(stderr, "vantro: no display to open the window on (%s); vantro-cli works without one\n",
                 reason);
    return kExitNoDisplay;
  }

  int rest = int(options.rest.size()) - 1;
  InitializeWindowSystem(rest, options.rest.data());
  g_hInstance = GetProgramInstance();
  SetProgramName("Vantro");  // the help window's title: "Vantro Help"
  RegisterModuleResources(g_hInstance, &kProgramResources);
  AddInstalledFolders();
  if (!RegisterBarClass(g_hInstance)) return 0;

  // The shell has already split the command line and removed the quotes; exactly one argument
  // names the catalog, taken as it is. None or several mean no catalog.
  g_currentCatalog[0] = '\0';
  if (rest == 2) CopyCut(options.rest[1], g_currentCatalog, int(sizeof g_currentCatalog));

  LoadProgramSettings(options.ini);
  // A desktop start hands no show state to the program here; the window opens in its normal state.
  DialogBoxParam(g_hInstance, "dbase", nullptr, MAINPROC, SW_SHOWNORMAL);
  return 0;
}
