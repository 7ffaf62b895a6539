// Runs the test super peer on loopback, or on the address given, and prints its URL.
// It ends on SIGINT or SIGTERM, and with the process that started it.

#include <sys/prctl.h>

#include <csignal>
#include <iostream>

#include "support/super_peer.h"

int main(int argc, char** argv) try {
    sigset_t endings;
    sigemptyset(&endings);
    sigaddset(&endings, SIGINT);
    sigaddset(&endings, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endings, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    kelmora::test::SuperPeerConfig config;
    if (argc > 1) config.ip = kelmora::test::ip(argv[1]);
    const kelmora::test::TestSuperPeer super_peer(config);
    std::cout << super_peer.url() << '\n' << std::flush;

    int signal = 0;
    sigwait(&endings, &signal);
    const auto stats = super_peer.stats();
    std::cerr << "super peer: payloads relayed: " << stats.apps()
              << ", pairs introduced: " << stats.unites << '\n';
    return 0;
} catch (const std::exception& error) {
    std::cerr << "super peer: " << error.what() << '\n';
    return 1;
}
