/* Kelmora: encrypted datagrams, addressed to public keys.
 *
 * This header is the reference manual. It is C99, and compiles as C++ too.
 *
 *
 * A node's life
 *
 *   1. kelmora_generate_identity, once. Keep the result: the library stores nothing.
 *   2. kelmora_recv_buf_new, and from it a sending and a receiving side.
 *   3. kelmora_node_opts_builder_new, the setters, kelmora_node_opts_builder_build.
 *   4. kelmora_node_bind.
 *   5. kelmora_node_send_to and kelmora_recv_buf_recv, from any threads.
 *   6. kelmora_recv_buf_free and kelmora_node_bind_free.
 *
 * Ownership
 *
 *   A handle is yours until you pass it to its free function or to a function that "consumes" it.
 *   A consumed handle is gone also when the call fails. Three handles have no free function:
 *   a KelmoraRecvBufTx is consumed by a builder, a KelmoraPeersList belongs to its node, and a
 *   KelmoraRecvBufRx lasts until the process ends.
 *
 *   Bytes and strings are read during the call and not kept. Output arguments are written only on
 *   success. Every pointer must be valid: none may be null unless its function says so.
 *
 * Threads
 *
 *   A builder or an options handle belongs to one thread at a time. Every other handle may be used
 *   by several at once. Freeing a handle must not overlap another call on it, with one exception:
 *   the receive calls never touch their node, so it may be freed while they wait.
 *
 *   Each node has threads of its own: one for each processor, and a few for name lookups. They are
 *   named "kelmora-...", take none of your signals, and never call your code. They do not survive
 *   a fork: a child must leave its parent's nodes alone. It may make identities and nodes of its
 *   own, but if it was forked while a name lookup ran, its own lookups can hang in the system's
 *   resolver. A node looks its super peers' names up in every pass; IP addresses need no lookup.
 *
 * Blocking
 *
 *   A function returns at once unless it says what it waits for. A signal does not end a wait, and
 *   no function is a cancellation point.
 *
 * Stopping a receiver
 *
 *   A receive buffer stays open while anything could still put a payload into it. Free the
 *   KelmoraRecvBuf and the node, in either order. A thread in kelmora_recv_buf_recv then gets what
 *   is still queued, and after that KELMORA_ERR_RECV_BUF_CLOSED:
 *
 *       kelmora_recv_buf_free(buf);
 *       kelmora_node_bind_free(node);
 *       pthread_join(receiver, NULL);
 *
 * Results
 *
 *   A negative result is one of the codes below. Besides those that it lists, a function that
 *   allocates reports a lack of memory: as KELMORA_ERR_RUNTIME, or as null where it returns a
 *   handle. No exception leaves the library and it raises no signal. It ends the process when the
 *   operating system has no random bytes to give. And where it was loaded with dlopen, glibc ends
 *   the process, with status 127, if memory has run out as a thread, yours or a node's, first needs
 *   the thread-local data of this library or of the C++ runtime. A program that is linked against
 *   the library is safe from that.
 */
#ifndef KELMORA_H
#define KELMORA_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KELMORA_API __attribute__((visibility("default")))
#else
#define KELMORA_API
#endif

/* ---- Sizes and limits ------------------------------------------------------------------------ */

/* An Ed25519 public key, which is a node's address. */
#define KELMORA_PUBLIC_KEY_LEN 32
/* The Ed25519 seed, followed by the public key. */
#define KELMORA_SECRET_KEY_LEN 64

/* What a packet adds to its payload: one of the two headers and, unless it is off, the arming. */
#define KELMORA_PUBLIC_HEADER_LEN 79
#define KELMORA_SHORT_HEADER_LEN 4
#define KELMORA_ARMING_LEN 48

/* The longest payload that passes on every path with the default options. */
#define KELMORA_DEFAULT_MAX_SEND_LEN 1345
/* An out_capacity that always suffices for kelmora_recv_buf_recv, whatever the options. */
#define KELMORA_MAX_RECV_LEN 65535

/* The largest capacity of a receive buffer, in payloads: 2^61 - 1. */
#define KELMORA_MAX_RECV_BUF_CAPACITY UINT64_C(2305843009213693951)

#define KELMORA_DEFAULT_MTU 1472
#define KELMORA_DEFAULT_MAX_PEERS 8192
#define KELMORA_DEFAULT_HELLO_TIMEOUT_MS 30000
#define KELMORA_DEFAULT_HELLO_MAX_AGE_MS 300000
#define KELMORA_DEFAULT_HOUSEKEEPING_INTERVAL_MS 5000
#define KELMORA_DEFAULT_POW_DIFFICULTY 24

/* From kelmora_node_opts_udp_port. A value, and no error. */
#define KELMORA_UDP_PORT_NONE (-1)

/* ---- Result codes ---------------------------------------------------------------------------- */

#define KELMORA_OK 0

/* clang-format off */
#define KELMORA_ERR_UTF8                         (-1)   /* a string is not valid UTF-8 */
#define KELMORA_ERR_RUNTIME                      (-2)   /* no threads, descriptors or memory */
#define KELMORA_ERR_RECV_BUF_CLOSED              (-3)   /* empty, and nothing can fill it again */
#define KELMORA_ERR_ADDR_PARSE                   (-4)   /* not an IP address literal */
#define KELMORA_ERR_INDEX                        (-5)   /* not below the number of entries */
#define KELMORA_ERR_NULL_POINTER                 (-6)   /* an output pointer is null */
#define KELMORA_ERR_NO_POW_FOUND                 (-7)   /* no candidate meets the difficulty */
#define KELMORA_ERR_BUFFER_TOO_SMALL             (-8)   /* the payload is longer than the buffer */

/* The node's errors that a call can return. */
#define KELMORA_ERR_MESSAGE                      (-102) /* the packet cannot be built or armed */
#define KELMORA_ERR_PEER                         (-103) /* no keys can be agreed with a peer */
#define KELMORA_ERR_CRYPTO                       (-104) /* the node's own key is no valid key */
#define KELMORA_ERR_NO_SUPER_PEERS               (-111) /* the list of super peers is empty */
#define KELMORA_ERR_GET_ADDRS                    (-118) /* the local addresses cannot be listed */
#define KELMORA_ERR_SEND_DIRECT                  (-119) /* the socket refused the datagram */
#define KELMORA_ERR_APP_LARGER_THAN_MTU          (-124) /* the packet would be longer than mtu */
#define KELMORA_ERR_PEERS_LIST_CAPACITY_EXCEEDED (-126) /* max_peers is reached */
#define KELMORA_ERR_BIND                         (-130) /* an address cannot be bound */
#define KELMORA_ERR_SEND_HANDLE_CLOSED           (-132) /* the node is being freed */
#define KELMORA_ERR_RELAY_FAILED                 (-133) /* no way to the super peer took it */
#define KELMORA_ERR_SEND_HANDLE_FOR_SUPER_PEER   (-134) /* the recipient is a super peer */
#define KELMORA_ERR_INCONSISTENT_NETWORK_IDS     (-135) /* the super peers' network ids differ */
#define KELMORA_ERR_SEND_TO_SELF                 (-137) /* the recipient is the node itself */

/* The node's other errors. Their numbers are taken, but no call returns them. */
#define KELMORA_ERR_SEND_VIA                     (-101)
#define KELMORA_ERR_BIND_PARSE                   (-105)
#define KELMORA_ERR_OTHER_NETWORK                (-106)
#define KELMORA_ERR_INVALID_POW                  (-107)
#define KELMORA_ERR_UNARMED_WHERE_ARMED_EXPECTED (-108)
#define KELMORA_ERR_ARMED_WHERE_UNARMED_EXPECTED (-109)
#define KELMORA_ERR_UNEXPECTED_MESSAGE_TYPE      (-110)
#define KELMORA_ERR_INVALID_RECIPIENT            (-112)
#define KELMORA_ERR_HELLO_TOO_OLD                (-113)
#define KELMORA_ERR_ACK_IN_FUTURE                (-114)
#define KELMORA_ERR_ACK_TOO_OLD                  (-115)
#define KELMORA_ERR_NODE_RECV_BUF_CLOSED         (-116)
#define KELMORA_ERR_INVALID_MESSAGE_TYPE         (-117)
#define KELMORA_ERR_UDP_LOCAL_ADDR               (-120)
#define KELMORA_ERR_PEER_NOT_PRESENT             (-121)
#define KELMORA_ERR_HOUSEKEEPING                 (-122)
#define KELMORA_ERR_INVALID_HELLO_ENDPOINT       (-123)
#define KELMORA_ERR_TCP_SHUTDOWN                 (-125)
#define KELMORA_ERR_INVALID_HELLO_ADDRESS        (-127)
#define KELMORA_ERR_NO_USABLE_SUPER_PEER_ADDRESS (-128)
#define KELMORA_ERR_SEND_HANDLE_EXISTS           (-129)
#define KELMORA_ERR_SHORT_ID_AFTER_PEER_REMOVAL  (-131)

#define KELMORA_ERR_OPTS_MISSING_FIELD           (-301) /* no identity, or no message sink */
#define KELMORA_ERR_OPTS_INVALID                 (-302) /* a value that no node can run with */

#define KELMORA_ERR_URL_NO_PUBLIC_KEY            (-401) /* no publicKey parameter */
#define KELMORA_ERR_URL_NO_ADDR                  (-402) /* no "?" after the address */
#define KELMORA_ERR_URL_INVALID                  (-403) /* it does not start with the udp scheme */
#define KELMORA_ERR_URL_INVALID_PUBLIC_KEY       (-404) /* publicKey is not 64 hex digits */
/* clang-format on */

/* ---- Handles --------------------------------------------------------------------------------- */

typedef struct KelmoraNodeOptsBuilder KelmoraNodeOptsBuilder;
typedef struct KelmoraNodeOpts KelmoraNodeOpts;
typedef struct KelmoraBoundNode KelmoraBoundNode;
typedef struct KelmoraRecvBuf KelmoraRecvBuf;
typedef struct KelmoraRecvBufTx KelmoraRecvBufTx;
typedef struct KelmoraRecvBufRx KelmoraRecvBufRx;
typedef struct KelmoraPeersList KelmoraPeersList;
typedef struct KelmoraPeersSnapshot KelmoraPeersSnapshot;

/* ---- Version and identity -------------------------------------------------------------------- */

/* The library's version, such as "0.1.0". The text is static. */
KELMORA_API const char* kelmora_version(void);

/* Makes a key pair, and a proof of work for it with `difficulty` leading zero bits. Nodes refuse a
 * peer whose proof is below their min_pow_difficulty: use KELMORA_DEFAULT_POW_DIFFICULTY unless
 * your network has agreed on another. *out_pow is a plain number, to be handed as it is to
 * kelmora_node_opts_builder_id.
 *
 * Blocks for the search, on the calling thread: about 2^difficulty hashes, a fraction of a second
 * at the default. There are only 2^32 - 1 candidates, so from about 30 on it may fail.
 *
 * KELMORA_OK, KELMORA_ERR_NULL_POINTER, KELMORA_ERR_NO_POW_FOUND. */
KELMORA_API int32_t kelmora_generate_identity(uint8_t out_sk[KELMORA_SECRET_KEY_LEN],
                                              uint8_t out_pk[KELMORA_PUBLIC_KEY_LEN],
                                              int32_t* out_pow, uint8_t difficulty);

/* ---- Receive buffer -------------------------------------------------------------------------- */

/* A first-in, first-out queue for `capacity` payloads. It takes memory only as they arrive.
 *
 * A node never waits for its host. When the queue is full, or has no receiving side left, the
 * payload is dropped and a line "Received APP dropped: ..." goes to standard error, if that can
 * take it without waiting. A socket that is closed on exec gets none: it could be the node's own.
 *
 * Null unless the capacity is from 1 to KELMORA_MAX_RECV_BUF_CAPACITY. */
KELMORA_API KelmoraRecvBuf* kelmora_recv_buf_new(size_t capacity);

/* A handle on the sending side, for kelmora_node_opts_builder_message_sink. Nothing else releases
 * it, so one that is never handed over keeps the queue open for good. Several nodes may each have
 * one for the same queue. */
KELMORA_API KelmoraRecvBufTx* kelmora_recv_buf_tx(const KelmoraRecvBuf* buf);

/* A handle on the receiving side. It lasts until the process ends, and so does whatever is left
 * in the queue: make one, and share it between your threads. */
KELMORA_API KelmoraRecvBufRx* kelmora_recv_buf_rx(const KelmoraRecvBuf* buf);

/* The handles made from `buf` stay valid, so this may be called as soon as they exist.
 * KELMORA_OK. */
KELMORA_API int32_t kelmora_recv_buf_free(KelmoraRecvBuf* buf);

/* Takes the oldest payload, with its sender's key. Each payload goes to exactly one caller.
 * `node` is not used, and may be null or already freed. out_payload may be null when out_capacity
 * is 0.
 *
 * Blocks, with no time limit, until there is a payload or the queue is closed (see "Stopping a
 * receiver"). Callers are served in the order in which they came.
 *
 * The payload's length in bytes, which may be 0; KELMORA_ERR_RECV_BUF_CLOSED; or
 * KELMORA_ERR_BUFFER_TOO_SMALL, and the payload stays first in the queue. KELMORA_MAX_RECV_LEN
 * bytes are never too few. */
KELMORA_API int32_t kelmora_recv_buf_recv(const KelmoraBoundNode* node, KelmoraRecvBufRx* rx,
                                          uint8_t out_sender[KELMORA_PUBLIC_KEY_LEN],
                                          uint8_t* out_payload, size_t out_capacity);

/* The number of payloads queued, or INT32_MAX if it is more. `node` is not used here either.
 *
 * Blocks behind a thread that waits in kelmora_recv_buf_recv, until that call has returned. */
KELMORA_API int32_t kelmora_recv_buf_len(const KelmoraBoundNode* node, KelmoraRecvBufRx* rx);

/* ---- Options --------------------------------------------------------------------------------- */

/* Setters may be called in any order, and the last call of each wins. They return KELMORA_OK
 * unless they list more, and one that fails leaves the builder as it was. */

KELMORA_API KelmoraNodeOptsBuilder* kelmora_node_opts_builder_new(void);

/* For a builder that is not going to be built. KELMORA_OK. */
KELMORA_API int32_t kelmora_node_opts_builder_free(KelmoraNodeOptsBuilder* builder);

/* Required: the identity, as kelmora_generate_identity made it. Nothing checks that the two halves
 * of the key belong together or that the proof is good, not the bind either: a wrong one shows as
 * sends that return KELMORA_OK and never arrive. */
KELMORA_API int32_t kelmora_node_opts_builder_id(KelmoraNodeOptsBuilder* builder,
                                                 const uint8_t sk[KELMORA_SECRET_KEY_LEN],
                                                 int32_t pow);

/* Required: where received payloads go. Consumes `tx`. */
KELMORA_API int32_t kelmora_node_opts_builder_message_sink(KelmoraNodeOptsBuilder* builder,
                                                           KelmoraRecvBufTx* tx);

/* The super peers: URLs with white space between them, each of the form
 *
 *     udp://HOST:PORT?publicKey=HEX&networkId=N&tcpPort=PORT
 *
 * HOST is a name, an IPv4 address, or an IPv6 address in brackets. publicKey is 64 hex digits.
 * networkId defaults to 1, and must be the same in all of them; tcpPort defaults to 443. Other
 * parameters, and numbers that cannot be read, are passed over.
 *
 * Nothing checks HOST:PORT, or that the key is that super peer's, not the bind either. A mistake
 * shows as sends that fail or that return KELMORA_OK and never arrive, or as a node that stays on
 * TCP.
 *
 * Default: the list that the library was built with. Unless your deployment has supplied one, it
 * holds placeholders that lead nowhere.
 *
 * KELMORA_OK, KELMORA_ERR_UTF8, or the KELMORA_ERR_URL_ code of the first bad URL. */
KELMORA_API int32_t kelmora_node_opts_builder_super_peers(KelmoraNodeOptsBuilder* builder,
                                                          const char* urls);

/* The local addresses to bind: IPv4 or IPv6 literals without ports, with white space between them.
 *
 * Default, and for an empty text: every usable address of the machine, followed as they come and
 * go. Loopback, link-local, unique-local and documentation addresses do not count as usable, and
 * nor do those of a device whose name begins with feth, utun, tun, zt, kelmora, docker or br-.
 * Those of any other tunnel or bridge, such as wg0 or podman0, are bound.
 *
 * KELMORA_OK, KELMORA_ERR_UTF8, KELMORA_ERR_ADDR_PARSE. */
KELMORA_API int32_t kelmora_node_opts_builder_udp_addrs(KelmoraNodeOptsBuilder* builder,
                                                        const char* addrs);

/* The UDP port of every socket. With 0 the system picks one for each.
 * Default: a port from 22528 to 65534 that follows from the public key.
 *
 * A port that another node of the same user holds is shared, not refused, and one of the two goes
 * deaf, to some senders or to all. So does a node that is bound anew while a forked child still has
 * the old one's socket. */
KELMORA_API int32_t kelmora_node_opts_builder_udp_port(KelmoraNodeOptsBuilder* builder,
                                                       uint16_t port);

/* Goes back to the default port. */
KELMORA_API int32_t kelmora_node_opts_builder_udp_port_none(KelmoraNodeOptsBuilder* builder);

/* The longest packet that a send may make, and the longest datagram to accept, in bytes, with its
 * header and arming. Another node's probes need 139, and a super peer's messages up to 447.
 * Default: KELMORA_DEFAULT_MTU. */
KELMORA_API int32_t kelmora_node_opts_builder_mtu(KelmoraNodeOptsBuilder* builder, uint64_t bytes);

/* How many peers the node keeps, super peers included: a power of two, or 0 for no limit. Any
 * other number fails the bind. Default: KELMORA_DEFAULT_MAX_PEERS. */
KELMORA_API int32_t kelmora_node_opts_builder_max_peers(KelmoraNodeOptsBuilder* builder,
                                                        uint64_t count);

/* How long a path may stay silent before it is given up, in milliseconds. It is also how long a
 * blocked UDP takes to be replaced by TCP. Keep it at several housekeeping intervals.
 * Default: KELMORA_DEFAULT_HELLO_TIMEOUT_MS. */
KELMORA_API int32_t kelmora_node_opts_builder_hello_timeout(KelmoraNodeOptsBuilder* builder,
                                                            uint64_t ms);

/* How old another node's probe or answer may be, in milliseconds. This bounds how far behind ours
 * its clock may run. Default: KELMORA_DEFAULT_HELLO_MAX_AGE_MS. */
KELMORA_API int32_t kelmora_node_opts_builder_hello_max_age(KelmoraNodeOptsBuilder* builder,
                                                            uint64_t ms);

/* How often paths are probed, peers pruned and local addresses looked at, in milliseconds. 0 fails
 * the bind. Default: KELMORA_DEFAULT_HOUSEKEEPING_INTERVAL_MS. */
KELMORA_API int32_t kelmora_node_opts_builder_housekeeping_interval(KelmoraNodeOptsBuilder* builder,
                                                                    uint64_t ms);

/* The leading zero bits that another node's proof of work must have. It does not keep out a peer
 * that you have sent to and that answers under the short header, which carries no proof.
 * Default: KELMORA_DEFAULT_POW_DIFFICULTY. */
KELMORA_API int32_t kelmora_node_opts_builder_min_pow_difficulty(KelmoraNodeOptsBuilder* builder,
                                                                 uint8_t bits);

/* Whether messages are encrypted and authenticated. Nodes that differ in this refuse each other.
 * With false, anyone can read a payload and anyone can claim to be its sender. Default: true. */
KELMORA_API int32_t kelmora_node_opts_builder_arm_messages(KelmoraNodeOptsBuilder* builder,
                                                           bool arm);

/* Whether the node tries the direct paths that a super peer tells it of. With false it still
 * answers a node that reaches it directly. Default: true. */
KELMORA_API int32_t kelmora_node_opts_builder_process_unites(KelmoraNodeOptsBuilder* builder,
                                                             bool process);

/* Fills in the defaults. Consumes `builder`.
 * KELMORA_OK, KELMORA_ERR_OPTS_MISSING_FIELD. */
KELMORA_API int32_t kelmora_node_opts_builder_build(KelmoraNodeOptsBuilder* builder,
                                                    KelmoraNodeOpts** out_opts);

/* For options that are not going to be bound. KELMORA_OK. */
KELMORA_API int32_t kelmora_node_opts_free(KelmoraNodeOpts* opts);

/* Each of these gives what the setter of its name was given, in the same unit, or the default. */
KELMORA_API bool kelmora_node_opts_arm_messages(const KelmoraNodeOpts* opts);
KELMORA_API bool kelmora_node_opts_process_unites(const KelmoraNodeOpts* opts);
KELMORA_API uint64_t kelmora_node_opts_hello_timeout(const KelmoraNodeOpts* opts);
KELMORA_API uint64_t kelmora_node_opts_hello_max_age(const KelmoraNodeOpts* opts);
KELMORA_API uint64_t kelmora_node_opts_housekeeping_interval(const KelmoraNodeOpts* opts);
KELMORA_API uint64_t kelmora_node_opts_max_peers(const KelmoraNodeOpts* opts);
KELMORA_API uint8_t kelmora_node_opts_min_pow_difficulty(const KelmoraNodeOpts* opts);

/* Only the low 32 bits of the mtu, though the setter takes 64. */
KELMORA_API uint32_t kelmora_node_opts_mtu(const KelmoraNodeOpts* opts);

/* The port that was set, or KELMORA_UDP_PORT_NONE. */
KELMORA_API int32_t kelmora_node_opts_udp_port(const KelmoraNodeOpts* opts);

/* Whether TCP is used even where UDP works. It has no setter, and is always false. */
KELMORA_API bool kelmora_node_opts_enforce_tcp(const KelmoraNodeOpts* opts);

/* The number of sockets for each address. It has no setter, and is always 1. */
KELMORA_API uint64_t kelmora_node_opts_udp_sockets(const KelmoraNodeOpts* opts);

/* ---- Node ------------------------------------------------------------------------------------ */

/* Starts a node. Consumes `opts`. A failure leaves no thread, socket or memory behind.
 *
 * It is no failure that the machine has no address yet, or that a super peer's name does not
 * resolve: the node keeps trying. It can be sent to once a super peer has heard from it, which is
 * about one round trip after this returns.
 *
 * A node outlasts a shortage of descriptors. It stops for good when its housekeeping fails in any
 * other way, as when memory runs out. No call reports that: it receives nothing more over UDP and
 * makes no new connection, and has to be freed and bound anew.
 *
 * Blocks for each super peer's name lookup in turn, for up to 5 seconds each. A bind that then
 * fails also waits as kelmora_node_bind_free does.
 *
 * KELMORA_OK
 * KELMORA_ERR_OPTS_INVALID              max_peers or housekeeping_interval
 * KELMORA_ERR_RUNTIME
 * KELMORA_ERR_CRYPTO                    the identity's public key, if messages are armed
 * KELMORA_ERR_GET_ADDRS
 * KELMORA_ERR_BIND                      one of udp_addrs
 * KELMORA_ERR_NO_SUPER_PEERS
 * KELMORA_ERR_INCONSISTENT_NETWORK_IDS
 * KELMORA_ERR_PEER                      a super peer's public key, if messages are armed */
KELMORA_API int32_t kelmora_node_bind(KelmoraNodeOpts* opts, KelmoraBoundNode** out_node);

/* Stops the node. When this returns, its threads have ended, its sockets are closed, it has let go
 * of its receive buffer, and its KelmoraPeersList is no longer valid.
 *
 * It waits for no peer. It blocks only for a name lookup that the system's resolver is still
 * working on, which cannot be interrupted. KELMORA_OK. */
KELMORA_API int32_t kelmora_node_bind_free(KelmoraBoundNode* node);

/* Sends `len` bytes to the node with the public key `recipient`: directly if a path is known, and
 * through a super peer if not. `data` may be null when `len` is 0.
 *
 * KELMORA_OK means that a socket has taken the packet. It may still be lost, repeated or overtaken.
 *
 * The super peer is the one that answers this node fastest, whether or not the recipient uses it.
 * Until the second housekeeping pass it is any one of them, and may be dead. After the recipient
 * restarts, payloads to it are lost for one pass, or for hello_timeout if its address has changed.
 *
 * The packet must fit the mtu, and its header depends on the path, which can change between two
 * calls. Up to mtu - KELMORA_PUBLIC_HEADER_LEN - KELMORA_ARMING_LEN bytes always fit. No mtu
 * makes room for more than a datagram holds, which over IPv4 is a packet of 65507 bytes.
 *
 * Blocks while the socket is full, and the node must not be freed meanwhile. Over TCP that lasts
 * until the super peer reads, or until the connection ends and the send fails. The node ends a dead
 * one once UDP works again; until then only the kernel does. The node's own work goes on.
 *
 * KELMORA_OK
 * KELMORA_ERR_APP_LARGER_THAN_MTU           `data` has not been read
 * KELMORA_ERR_SEND_TO_SELF
 * KELMORA_ERR_SEND_HANDLE_FOR_SUPER_PEER
 * KELMORA_ERR_PEERS_LIST_CAPACITY_EXCEEDED  the recipient is new, and there is no room for it
 * KELMORA_ERR_PEER                          `recipient` is no valid key, if messages are armed
 * KELMORA_ERR_SEND_DIRECT
 * KELMORA_ERR_RELAY_FAILED                  also while the node has no way to a super peer yet
 * KELMORA_ERR_MESSAGE, KELMORA_ERR_SEND_HANDLE_CLOSED: not to a caller who keeps the rules above */
KELMORA_API int32_t kelmora_node_send_to(const KelmoraBoundNode* node,
                                         const uint8_t recipient[KELMORA_PUBLIC_KEY_LEN],
                                         const uint8_t* data, size_t len);

/* The port that was set, or else the one that follows from the public key. It is not read from a
 * socket: a port set to 0 gives 0. */
KELMORA_API uint16_t kelmora_node_udp_port(const KelmoraBoundNode* node);

/* ---- Peers ----------------------------------------------------------------------------------- */

/* A view of the node's peers. It belongs to the node and goes with it. KELMORA_OK. */
KELMORA_API int32_t kelmora_node_peers_list(const KelmoraBoundNode* node,
                                            KelmoraPeersList** out_list);

/* A copy of the list as it is now, in no order, super peers included. It never changes, and may
 * outlive the node. KELMORA_OK. */
KELMORA_API int32_t kelmora_peers_list_peers(const KelmoraPeersList* list,
                                             KelmoraPeersSnapshot** out_snapshot);

/* The number of entries. Indices run from 0 to one less. */
KELMORA_API size_t kelmora_peers_list_peers_len(const KelmoraPeersSnapshot* snapshot);

/* Copies an entry's public key. KELMORA_OK, KELMORA_ERR_INDEX. */
KELMORA_API int32_t kelmora_peers_list_peer_pk(const KelmoraPeersSnapshot* snapshot, size_t index,
                                               uint8_t out_pk[KELMORA_PUBLIC_KEY_LEN]);

/* 1, 0 or KELMORA_ERR_INDEX.
 *
 * Another node is reachable when a direct path to it has answered in the last 30 seconds, whatever
 * hello_timeout is. One that is only relayed to is not.
 *
 * A super peer is reachable once a UDP path to it has been chosen, whether or not it has ever
 * answered. */
KELMORA_API int32_t kelmora_peers_list_peer_reachable(const KelmoraPeersSnapshot* snapshot,
                                                      size_t index);

/* 1 for a super peer, 0 for another node, or KELMORA_ERR_INDEX. */
KELMORA_API int32_t kelmora_peers_list_peer_super_peer(const KelmoraPeersSnapshot* snapshot,
                                                       size_t index);

/* KELMORA_OK. */
KELMORA_API int32_t kelmora_peers_list_peers_free(KelmoraPeersSnapshot* snapshot);

#ifdef __cplusplus
}
#endif

#endif /* KELMORA_H */
