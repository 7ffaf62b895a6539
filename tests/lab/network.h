#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/scope_exit.h"
#include "base/unique_fd.h"

/// A small internet made of network namespaces, with real NATs. What fails here throws.
///
///     host ------------- router ------------- internet ---- the other sites
///     192.168.N.2     .1        10.N.0.2    .1    |
///     (10.N.1.2 if open)                     10.0.0.1, for the super peers
namespace kelmora::test {

/// Moves the calling thread for good into a namespace that leads nowhere, or says why it cannot.
/// Comes before all else here. A user other than root must not have started a thread yet.
std::expected<void, std::string> leave_the_machines_network();

/// It has no name, so it ends with its last descriptor and socket, however the process ends.
class Namespace {
public:
    Namespace();

    /// The sockets, threads and processes that `action` makes stay in this namespace.
    template <class Action>
    auto inside(Action action) const {
        const UniqueFd outside = current();
        const ScopeExit leave([&] { enter(outside); });
        enter(handle_);
        return action();
    }

    /// Each runs the program of its name on the commands, and returns what it printed.
    std::string ip(std::string_view commands) const;
    std::string nft(std::string_view commands) const;

    /// What a child process calls it.
    std::string path() const;

private:
    static UniqueFd current();
    static void enter(const UniqueFd& handle);

    UniqueFd handle_;
};

class Internet : public Namespace {
public:
    static constexpr std::string_view kServer = "10.0.0.1";

    Internet();
};

/// A rule on a router, and the count of the packets that it has matched.
class Tally {
public:
    Tally(const Namespace& router, std::string_view match, std::string_view verdict);

    std::uint64_t packets() const;

private:
    const Namespace& router_;
    std::string table_;
};

enum class SiteKind : std::uint8_t { Open, FullCone, PortRestricted, Symmetric, UdpBlocked };

std::string_view name_of(SiteKind kind);

/// One host behind one router.
class Site {
public:
    static constexpr int kFirstHost = 2;

    Site(const Internet& internet, int number, SiteKind kind);

    const Namespace& host() const { return host_; }

    std::string address(int host_number) const;
    void add_address(int host_number, std::string_view label = "eth0") const;
    void remove_addresses() const;

    /// From now on, of what the router is asked to forward either way. `match` is in nft's words.
    Tally count(std::string_view match) const { return {router_, match, "continue"}; }
    Tally drop(std::string_view match) const { return {router_, match, "drop"}; }

private:
    std::string rules(SiteKind kind) const;

    Namespace router_;
    Namespace host_;
    std::string lan_;
};

}  // namespace kelmora::test
