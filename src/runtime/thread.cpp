#include "runtime/thread.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <csignal>
#include <utility>

#include "base/latch.h"
#include "base/scope_exit.h"

namespace kelmora {

std::thread start_thread(const std::string& name, std::function<void()> body) {
    sigset_t blocked;
    sigfillset(&blocked);
    // Blocking these would not keep them away, only keep the host's crash handler from running.
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
        sigdelset(&blocked, fault);
    }

    // A thread inherits its mask, so there is no instant at which it has the host's.
    sigset_t hosts;
    ::pthread_sigmask(SIG_BLOCK, &blocked, &hosts);
    const ScopeExit restore([&] { ::pthread_sigmask(SIG_SETMASK, &hosts, nullptr); });

    Latch named;
    std::thread thread([&name, &named, body = std::move(body)] {
        ::pthread_setname_np(::pthread_self(), name.c_str());
        named.open();
        body();
    });
    named.wait();
    return thread;
}

unsigned available_processors() {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    return std::max(std::thread::hardware_concurrency(), 1U);
}

}  // namespace kelmora
