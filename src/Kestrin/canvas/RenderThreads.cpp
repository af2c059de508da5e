#include "canvas/RenderThreads.h"

#if defined(__linux__)
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kestrin {

void giveWayToTheInterface() {
#if defined(__linux__)
    // A nice value is a thread's own on Linux: five steps weigh about a third of the main
    // thread's.
    constexpr int kSteps = 5;
    thread_local bool done = false;
    if (done) {
        return;
    }
    done = true;
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0) {
        ::setpriority(PRIO_PROCESS, thread, nice + kSteps);
    }
#endif
}

} // namespace kestrin
