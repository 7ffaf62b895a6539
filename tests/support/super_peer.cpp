#include "support/super_peer.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <vector>

#include "message/packet.h"

namespace kelmora::test {
namespace {

constexpr std::uint8_t kMaxHops = 8;
constexpr std::size_t kMaxUnsentBytes = std::size_t{4} << 20;
constexpr std::size_t kHelloFixedSize = 16;

}  // namespace

TestSuperPeer::TestSuperPeer(SuperPeerConfig config)
    : config_(std::move(config)),
      agreement_(config_.id.agreement_keys().value()),
      udp_(bound_socket(SOCK_DGRAM, {config_.ip, config_.udp_port})),
      listener_(bound_socket(SOCK_STREAM, {config_.ip, config_.tcp_port})),
      wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    config_.udp_port = local_addr(udp_).port;
    config_.tcp_port = local_addr(listener_).port;
    thread_ = std::thread([this] { run(); });
}

TestSuperPeer::~TestSuperPeer() {
    {
        const std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
}

std::string TestSuperPeer::url() const {
    return fmt::format("udp://{}?publicKey={}&networkId={}&tcpPort={}",
                       SocketAddr{config_.ip, config_.udp_port}, key(), config_.network_id,
                       config_.tcp_port);
}

SuperPeerStats TestSuperPeer::stats() const {
    const std::scoped_lock lock(mutex_);
    SuperPeerStats stats = stats_;
    stats.open_connections = connections_.size();
    return stats;
}

bool TestSuperPeer::knows(const PublicKey& node) const {
    const std::scoped_lock lock(mutex_);
    return link_to(node).has_value();
}

void TestSuperPeer::set_faults(const SuperPeerFaults& faults) {
    const std::scoped_lock lock(mutex_);
    faults_ = faults;
    wake();
}

void TestSuperPeer::inject(ByteView bytes) {
    const std::scoped_lock lock(mutex_);
    for (auto& [id, connection] : connections_) {
        connection.output.insert(connection.output.end(), bytes.begin(), bytes.end());
    }
    wake();
}

void TestSuperPeer::close_connections() {
    const std::scoped_lock lock(mutex_);
    for (auto& [id, connection] : connections_) connection.ending = Ending::Close;
    wake();
}

void TestSuperPeer::reset_connections() {
    const std::scoped_lock lock(mutex_);
    for (auto& [id, connection] : connections_) connection.ending = Ending::Reset;
    wake();
}

void TestSuperPeer::wake() const {
    ::eventfd_write(wakeup_.get(), 1);
}

void TestSuperPeer::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        receive_datagrams();
        accept_connection();
        for (auto entry = connections_.begin(); entry != connections_.end();) {
            entry =
                serve(entry->first, entry->second) ? std::next(entry) : connections_.erase(entry);
        }
        for (; !incoming_.empty() && incoming_.front().due <= Clock::now(); incoming_.pop_front()) {
            handle(incoming_.front().packet, incoming_.front().from);
        }
        wait_for_work(lock);
    }
}

void TestSuperPeer::wait_for_work(std::unique_lock<std::mutex>& lock) {
    std::vector<pollfd> watched{
        {wakeup_.get(), POLLIN, 0}, {udp_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
    for (const auto& [id, connection] : connections_) {
        const int events =
            (faults_.stalled ? 0 : POLLIN) | (connection.output.empty() ? 0 : POLLOUT);
        if (events != 0)
            watched.push_back({connection.socket.get(), static_cast<short>(events), 0});
    }
    const int timeout_ms = incoming_.empty() ? -1 : 1;

    lock.unlock();
    ::poll(watched.data(), watched.size(), timeout_ms);
    eventfd_t wakeups = 0;
    ::eventfd_read(wakeup_.get(), &wakeups);
    lock.lock();
}

void TestSuperPeer::receive_datagrams() {
    for (int budget = 64; budget > 0; --budget) {
        auto datagram = receive_datagram(udp_, {});
        if (!datagram) return;
        if (faults_.udp_deaf) continue;
        incoming_.push_back(
            {Clock::now() + faults_.delay, std::move(datagram->bytes), datagram->src});
    }
}

void TestSuperPeer::accept_connection() {
    if (!wait_readable(listener_, {})) return;
    UniqueFd socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!socket) return;
    const int on = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    connections_[stats_.accepted_connections++].socket = std::move(socket);
}

/// False once the connection is over.
bool TestSuperPeer::serve(ConnectionId id, Connection& connection) {
    const int fd = connection.socket.get();
    Bytes& output = connection.output;
    if (!output.empty()) {
        const ssize_t sent = ::send(fd, output.data(), output.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN) return false;
        if (sent > 0) output.erase(output.begin(), output.begin() + sent);
    }
    if (connection.ending == Ending::Reset) {
        const linger at_once{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
        return false;
    }
    // Half a close: a whole one turns into a RST if the node has just written.
    if (connection.ending == Ending::Close && output.empty()) ::shutdown(fd, SHUT_WR);
    if (faults_.stalled) return true;

    const MutableBytes space = connection.input.space();
    const ssize_t count = ::recv(fd, space.data(), space.size(), 0);
    if (count <= 0) return count < 0 && errno == EAGAIN;
    connection.input.commit(static_cast<std::size_t>(count));
    while (const auto frame = connection.input.next()) {
        if (faults_.tcp_deaf) continue;
        incoming_.push_back(
            {Clock::now() + faults_.delay, Bytes(frame->begin(), frame->end()), id});
    }
    return true;
}

void TestSuperPeer::handle(Bytes& packet, const Link& from) {
    const auto parsed = PublicHeader::parse(packet);
    if (!parsed || parsed->header.network_id() != config_.network_id) return;
    if (parsed->header.recipient() != key()) return relay(packet, parsed->header, from);
    if (parsed->header.type() == MessageType::HELLO) on_hello(*parsed, from);
}

/// Each node is answered as it speaks, armed or not.
void TestSuperPeer::on_hello(const PublicHeader::Parsed& packet, const Link& from) {
    const PublicKey node = packet.header.sender();
    std::optional<SessionKeys> keys;
    if (packet.header.armed()) {
        const auto agreed = session_keys_with(agreement_, node);
        if (!agreed) return;
        keys = *agreed;
    }
    const auto body = packet.header.open(packet.body, keys ? &keys->rx : nullptr);
    if (!body || body->size() < kHelloFixedSize) return;

    Client& client = clients_[node];
    client.keys = keys;
    client.advertised = endpoints_from_bytes(body->subspan(kHelloFixedSize));
    if (const auto* src = std::get_if<SocketAddr>(&from)) {
        client.observed = *src;
        ++stats_.udp_hellos;
    } else {
        client.connection = std::get<ConnectionId>(from);
        ++stats_.tcp_hellos;
    }
    send(build_packet(envelope_to(node), MessageType::ACK, {body->first(8)}).value(), from);
}

void TestSuperPeer::relay(Bytes& packet, const PublicHeader& header, const Link& from) {
    const auto link = link_to(header.recipient());
    if (!link || header.hop_count() >= kMaxHops) return;
    ++packet[PublicHeader::kHopCountOffset];
    send(packet, *link);

    if (header.type() == MessageType::APP) {
        ++(std::holds_alternative<SocketAddr>(from) ? stats_.udp_apps : stats_.tcp_apps);
        if (!header.armed()) ++stats_.unarmed_apps;
    }
    unite(header.sender(), header.recipient());
}

void TestSuperPeer::unite(const PublicKey& one, const PublicKey& other) {
    if (!link_to(one) || !link_to(other)) return;
    Clock::time_point& next = next_unite_[std::minmax(one, other)];
    if (Clock::now() < next) return;
    next = Clock::now() + config_.unite_interval;
    ++stats_.unites;
    introduce(one, other);
    introduce(other, one);
}

void TestSuperPeer::introduce(const PublicKey& stranger, const PublicKey& to) {
    const Client& client = clients_.at(stranger);
    Endpoints endpoints = client.advertised;
    if (client.observed) endpoints.emplace(client.observed->ip, client.observed->port);
    const auto unite = build_packet(envelope_to(to), MessageType::UNITE,
                                    {stranger.bytes, endpoints_to_bytes(endpoints)});
    if (const auto link = link_to(to)) send(unite.value(), *link);
}

Envelope TestSuperPeer::envelope_to(const PublicKey& node) const {
    const auto& keys = clients_.at(node).keys;
    return {config_.network_id, key(), config_.id.pow, node, keys ? &keys->tx : nullptr};
}

/// A node keeps a connection open only while it has to, so that is the way to prefer.
std::optional<TestSuperPeer::Link> TestSuperPeer::link_to(const PublicKey& node) const {
    const auto entry = clients_.find(node);
    if (entry == clients_.end()) return std::nullopt;
    const Client& client = entry->second;
    if (client.connection && connections_.contains(*client.connection)) return *client.connection;
    if (client.observed) return *client.observed;
    return std::nullopt;
}

void TestSuperPeer::send(ByteView packet, const Link& link) {
    if (const auto* dst = std::get_if<SocketAddr>(&link)) {
        if (!faults_.udp_deaf) send_datagram(udp_, packet, *dst);
        return;
    }
    const auto entry = connections_.find(std::get<ConnectionId>(link));
    if (entry == connections_.end()) return;
    Connection& connection = entry->second;
    const auto frame = encode_frame(packet);
    if (!frame || connection.ending || connection.output.size() > kMaxUnsentBytes) return;
    connection.output.insert(connection.output.end(), frame->begin(), frame->end());
}

}  // namespace kelmora::test
