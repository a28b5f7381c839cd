#include "MemoryTuning.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

// After a C library header, which says whether this is the GNU one.
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace MemoryTuning {

namespace {

#ifdef __GLIBC__

constexpr const char *kTunables = "GLIBC_TUNABLES";
// What GLIBC_TUNABLES held before the restart: "=" and the value, or "-" when unset.
constexpr const char *kTunablesBefore = "NORVANE_GLIBC_TUNABLES_BEFORE";
constexpr const char *kHugePages = "glibc.malloc.hugetlb";

std::string fileText(const char *path)
{
    std::string text;
    if (std::FILE *file = std::fopen(path, "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

void putBack(const char *before)
{
    if (before[0] == '=')
        ::setenv(kTunables, before + 1, 1);
    else
        ::unsetenv(kTunables);
    ::unsetenv(kTunablesBefore);
}

// Under valgrind a restart would run the program outside it.
bool underValgrind()
{
    const char *preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "vgpreload");
}

void restartAskingForHugePages()
{
    if (const char *before = std::getenv(kTunablesBefore)) {
        putBack(before);
        return;
    }
    const char *tunables = std::getenv(kTunables);
    if ((tunables && std::strstr(tunables, kHugePages)) || underValgrind())
        return;
    // "always" gives them already; "never" would not for any asking.
    if (fileText("/sys/kernel/mm/transparent_hugepage/enabled").find("[madvise]") == std::string::npos)
        return;
    std::string cmdline = fileText("/proc/self/cmdline");
    if (cmdline.empty())
        return;
    std::vector<char *> argv;
    // Each argument ends in a NUL, an empty one too.
    for (size_t at = 0; at < cmdline.size();) {
        argv.push_back(cmdline.data() + at);
        const size_t end = cmdline.find('\0', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    argv.push_back(nullptr);

    const std::string before = tunables ? std::string("=") + tunables : std::string("-");
    const std::string asking = (tunables && *tunables ? std::string(tunables) + ":" : std::string()) + kHugePages + "=1";
    ::setenv(kTunablesBefore, before.c_str(), 1);
    ::setenv(kTunables, asking.c_str(), 1);
    std::fflush(nullptr);
    // Started again by its own path, the program keeps its name (which ps, top
    // and the desktop's process list show): by /proc/self/exe it would be "exe".
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        ::execv(path, argv.data());
    }
    ::execv("/proc/self/exe", argv.data());
    // Not restarted: go on as before.
    putBack(before.c_str());
}

#endif

}  // namespace

void forLargeDatafiles()
{
#ifdef __GLIBC__
    restartAskingForHugePages();
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

}  // namespace MemoryTuning
