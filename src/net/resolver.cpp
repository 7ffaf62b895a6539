/*
 * Turns "host:port" into socket addresses without holding up the calling worker. The text is split
 * first, and an IP literal is answered on the spot. Any other host becomes a job on the blocking
 * pool, whose answer returns through a mailbox that the coroutine awaits until the deadline. Bad
 * text, a refused job and a resolver error all come back as error text inside the Lookup.
 */
#include "net/resolver.h"

#include <netdb.h>

#include <memory>

#include "base/decimal.h"
#include "runtime/mailbox.h"

namespace kelmora {
namespace {

struct HostAndPort {
    std::string host;
    std::uint16_t port;
};

std::expected<HostAndPort, std::string> split(std::string_view text) {
    // The last colon separates the port, so the colons within "[2001:db8::1]:22527" stay with the
    // host.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::unexpected("invalid socket address");
    const auto port = parse_decimal<std::uint16_t>(text.substr(colon + 1));
    if (!port) return std::unexpected("invalid port value");

    std::string_view host = text.substr(0, colon);
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    return HostAndPort{std::string(host), *port};
}

Lookup ask_system(const HostAndPort& target) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;  // Any one type, so that each address is listed once.
    addrinfo* first = nullptr;
    if (const int error = ::getaddrinfo(target.host.c_str(), nullptr, &hints, &first)) {
        // EAI_SYSTEM says that the cause is in errno; the other codes have their own texts.
        return std::unexpected(error == EAI_SYSTEM ? to_string(OsError{errno})
                                                   : ::gai_strerror(error));
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(first, ::freeaddrinfo);

    std::vector<SocketAddr> addrs;
    for (const addrinfo* entry = first; entry != nullptr; entry = entry->ai_next) {
        if (auto addr = SocketAddr::from_native(entry->ai_addr)) {
            // The resolver was given no service, so the port has to be filled in here.
            addr->port = target.port;
            addrs.push_back(*addr);
        }
    }
    return addrs;
}

bool submit(BlockingPool& pool, const HostAndPort& target, const Mailbox<Lookup>::Sender& answer) {
    // Both closures hold copies, because the job may still run after the waiting coroutine has
    // reached its deadline and gone.
    return pool.submit({.run = [=] { answer.send(ask_system(target)); },
                        .abandoned = [=] { return answer.abandoned(); }});
}

}  // namespace

Task<std::optional<Lookup>> lookup_host(BlockingPool& pool, std::string host_and_port,
                                        Deadline deadline) {
    const auto target = split(host_and_port);
    if (!target) co_return Lookup(std::unexpect, target.error());
    if (const auto ip = IpAddr::parse(target->host)) {
        co_return Lookup(std::in_place, 1, SocketAddr{*ip, target->port});
    }

    Mailbox<Lookup> answer(Worker::current());
    if (!submit(pool, *target, answer.sender())) {
        co_return Lookup(std::unexpect, to_string(OsError{EAGAIN}));
    }
    co_return co_await answer.receive_until(deadline);
}

}  // namespace kelmora
