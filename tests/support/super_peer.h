#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "identity/identity.h"
#include "message/endpoints.h"
#include "message/public_header.h"
#include "net/frame.h"
#include "support/sockets.h"

namespace kelmora::test {

struct SuperPeerConfig {
    Identity id = Identity::generate();
    IpAddr ip = test::ip("127.0.0.1");
    std::uint16_t udp_port = 0;  ///< 0: any.
    std::uint16_t tcp_port = 0;  ///< 0: any.
    NetworkId network_id{1};

    /// A UNITE clears the paths that the last one opened, so a pair needs time in between.
    std::chrono::milliseconds unite_interval{2000};
};

/// Ways to misbehave.
struct SuperPeerFaults {
    bool udp_deaf = false;               ///< Datagrams are dropped, as by a firewall.
    bool tcp_deaf = false;               ///< Frames are read and dropped.
    bool stalled = false;                ///< Connections are accepted and not read.
    std::chrono::milliseconds delay{0};  ///< Everything is handled this much later.
};

struct SuperPeerStats {
    std::size_t udp_hellos = 0;
    std::size_t tcp_hellos = 0;
    std::size_t udp_apps = 0;  ///< Relayed, by how they came in.
    std::size_t tcp_apps = 0;
    std::size_t unarmed_apps = 0;  ///< Those of the above that anyone could read.
    std::size_t unites = 0;        ///< Pairs introduced.
    std::size_t accepted_connections = 0;
    std::size_t open_connections = 0;

    std::size_t apps() const { return udp_apps + tcp_apps; }
};

/// Just enough of a super peer for tests and the example, on a thread of its own. It answers
/// HELLOs, relays, and introduces the nodes that it relays between. It checks no proof of work and
/// forgets nobody, so it is not for the open internet.
class TestSuperPeer {
public:
    explicit TestSuperPeer(SuperPeerConfig config = {});
    TestSuperPeer(const TestSuperPeer&) = delete;
    TestSuperPeer& operator=(const TestSuperPeer&) = delete;
    ~TestSuperPeer();

    /// With the ports filled in: one made from this is the same super peer, restarted.
    const SuperPeerConfig& config() const { return config_; }
    const PublicKey& key() const { return config_.id.public_key; }
    std::string url() const;

    SuperPeerStats stats() const;

    /// Whether the node has said HELLO, over UDP or on a connection that is still open.
    bool knows(const PublicKey& node) const;

    void set_faults(const SuperPeerFaults& faults);

    /// Writes the bytes to every connection as they are, unframed.
    void inject(ByteView bytes);

    /// Ends every connection with a FIN, or with a RST.
    void close_connections();
    void reset_connections();

private:
    using Clock = std::chrono::steady_clock;
    using ConnectionId = std::size_t;
    using Link = std::variant<SocketAddr, ConnectionId>;

    enum class Ending : std::uint8_t { Close, Reset };

    struct Connection {
        UniqueFd socket;
        FrameDecoder input;
        Bytes output;
        std::optional<Ending> ending;
    };

    struct Client {
        std::optional<SessionKeys> keys;
        std::optional<SocketAddr> observed;
        std::optional<ConnectionId> connection;
        Endpoints advertised;
    };

    struct Incoming {
        Clock::time_point due;
        Bytes packet;
        Link from;
    };

    void run();
    void wait_for_work(std::unique_lock<std::mutex>& lock);
    void wake() const;
    void receive_datagrams();
    void accept_connection();
    bool serve(ConnectionId id, Connection& connection);

    void handle(Bytes& packet, const Link& from);
    void on_hello(const PublicHeader::Parsed& packet, const Link& from);
    void relay(Bytes& packet, const PublicHeader& header, const Link& from);
    void unite(const PublicKey& one, const PublicKey& other);
    void introduce(const PublicKey& stranger, const PublicKey& to);

    Envelope envelope_to(const PublicKey& node) const;
    std::optional<Link> link_to(const PublicKey& node) const;
    void send(ByteView packet, const Link& link);

    SuperPeerConfig config_;
    const AgreementKeyPair agreement_;
    const UniqueFd udp_;
    const UniqueFd listener_;
    const UniqueFd wakeup_;

    mutable std::mutex mutex_;
    bool stopping_ = false;
    SuperPeerFaults faults_;
    SuperPeerStats stats_;
    std::map<ConnectionId, Connection> connections_;
    std::map<PublicKey, Client> clients_;
    std::map<std::pair<PublicKey, PublicKey>, Clock::time_point> next_unite_;
    std::deque<Incoming> incoming_;

    std::thread thread_;
};

}  // namespace kelmora::test
