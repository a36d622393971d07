#include "ProcessProtection.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

void ProcessProtection::apply()
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // A write past RLIMIT_FSIZE then fails with EFBIG, which reaches the user as an error box.
    std::signal(SIGXFSZ, SIG_IGN);
}
