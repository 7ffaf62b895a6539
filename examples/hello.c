/* Two nodes in one process. Alice greets Bob, of whom she knows nothing but his public key.
 *
 * Usage: hello <super peer URL> */
#define _POSIX_C_SOURCE 200809L

#include <kelmora.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct peer {
    const char* name;
    uint8_t key[KELMORA_PUBLIC_KEY_LEN];
    KelmoraRecvBufRx* rx;
    KelmoraBoundNode* node;
};

static void check(int32_t result, const char* call) {
    if (result >= 0) return;
    fprintf(stderr, "%s failed with %d\n", call, (int)result);
    exit(1);
}
#define CHECK(call) check(call, #call)

static void sleep_ms(long ms) {
    const struct timespec span = {ms / 1000, ms % 1000 * 1000000};
    nanosleep(&span, NULL);
}

static void start(struct peer* peer, const char* name, const char* super_peer) {
    uint8_t secret[KELMORA_SECRET_KEY_LEN];
    int32_t pow = 0;
    CHECK(kelmora_generate_identity(secret, peer->key, &pow, KELMORA_DEFAULT_POW_DIFFICULTY));

    KelmoraRecvBuf* buf = kelmora_recv_buf_new(64);
    KelmoraNodeOptsBuilder* builder = kelmora_node_opts_builder_new();
    CHECK(kelmora_node_opts_builder_id(builder, secret, pow));
    CHECK(kelmora_node_opts_builder_message_sink(builder, kelmora_recv_buf_tx(buf)));
    CHECK(kelmora_node_opts_builder_super_peers(builder, super_peer));
    /* Without this the node takes the machine's real addresses, which do not reach loopback. */
    if (strstr(super_peer, "//127.") || strstr(super_peer, "//localhost:"))
        CHECK(kelmora_node_opts_builder_udp_addrs(builder, "127.0.0.1"));
    if (strstr(super_peer, "//[::1]:")) CHECK(kelmora_node_opts_builder_udp_addrs(builder, "::1"));

    KelmoraNodeOpts* opts = NULL;
    CHECK(kelmora_node_opts_builder_build(builder, &opts));
    CHECK(kelmora_node_bind(opts, &peer->node));
    peer->name = name;
    peer->rx = kelmora_recv_buf_rx(buf);
    kelmora_recv_buf_free(buf); /* From here on, only the node keeps the queue open. */

    printf("%s is ", name);
    for (size_t i = 0; i < sizeof peer->key; i++) printf("%02x", peer->key[i]);
    printf("\n");
}

static void* print_received(void* argument) {
    const struct peer* peer = argument;
    static uint8_t payload[KELMORA_MAX_RECV_LEN];
    uint8_t sender[KELMORA_PUBLIC_KEY_LEN];
    int32_t len = 0;
    while ((len = kelmora_recv_buf_recv(peer->node, peer->rx, sender, payload, sizeof payload)) >=
           0) {
        printf("%s got \"%.*s\" from %02x%02x...\n", peer->name, (int)len, (const char*)payload,
               sender[0], sender[1]);
    }
    return NULL;
}

static bool has_direct_path(const struct peer* from, const struct peer* to) {
    KelmoraPeersList* list = NULL;
    KelmoraPeersSnapshot* peers = NULL;
    CHECK(kelmora_node_peers_list(from->node, &list));
    CHECK(kelmora_peers_list_peers(list, &peers));

    bool direct = false;
    for (size_t i = 0; i < kelmora_peers_list_peers_len(peers); i++) {
        uint8_t key[KELMORA_PUBLIC_KEY_LEN];
        CHECK(kelmora_peers_list_peer_pk(peers, i, key));
        if (memcmp(key, to->key, sizeof key) == 0)
            direct = kelmora_peers_list_peer_reachable(peers, i) == 1;
    }
    kelmora_peers_list_peers_free(peers);
    return direct;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s 'udp://HOST:PORT?publicKey=HEX'\n", argv[0]);
        return 2;
    }
    printf("Kelmora %s\n", kelmora_version());

    struct peer alice;
    struct peer bob;
    start(&bob, "Bob", argv[1]);
    start(&alice, "Alice", argv[1]);
    pthread_t receiver;
    if (pthread_create(&receiver, NULL, print_received, &bob) != 0) return 1;

    /* The first greeting is relayed, which makes the super peer introduce the two. A datagram may
     * be lost, so Alice goes on until she has sent one directly. */
    bool direct = false;
    for (int i = 0; i < 40 && !direct; i++) {
        const char* greeting = "Hello, Bob!";
        sleep_ms(250);
        direct = has_direct_path(&alice, &bob);
        printf("Alice sends %s\n", direct ? "directly" : "through the super peer");
        CHECK(
            kelmora_node_send_to(alice.node, bob.key, (const uint8_t*)greeting, strlen(greeting)));
    }
    sleep_ms(250);

    /* Freeing Bob's node closes his queue, and that ends the receiver. */
    kelmora_node_bind_free(alice.node);
    kelmora_node_bind_free(bob.node);
    pthread_join(receiver, NULL);
    printf("%s\n", direct ? "Done" : "No direct path was found");
    return direct ? 0 : 1;
}
