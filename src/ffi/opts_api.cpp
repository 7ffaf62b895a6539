#include "base/utf8.h"
#include "ffi/boundary.h"
#include "ffi/handles.h"
#include "ffi/result_codes.h"

using namespace kelmora;

KelmoraNodeOptsBuilder* kelmora_node_opts_builder_new() {
    return guarded([] { return new KelmoraNodeOptsBuilder(); });
}

int32_t kelmora_node_opts_builder_free(KelmoraNodeOptsBuilder* builder) {
    return free_handle(builder);
}

int32_t kelmora_node_opts_builder_id(KelmoraNodeOptsBuilder* builder,
                                     const uint8_t sk[KELMORA_SECRET_KEY_LEN], int32_t pow) {
    const std::span<const uint8_t, KELMORA_SECRET_KEY_LEN> bytes(sk, KELMORA_SECRET_KEY_LEN);
    builder->id = Identity::from_secret_key(SecretKey(bytes), {pow});
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_message_sink(KelmoraNodeOptsBuilder* builder,
                                               KelmoraRecvBufTx* tx) {
    builder->message_sink = consume(tx)->side;
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_super_peers(KelmoraNodeOptsBuilder* builder, const char* urls) {
    return guarded([&] {
        if (!is_valid_utf8(urls)) return KELMORA_ERR_UTF8;
        auto parsed = parse_super_peer_urls(urls);
        if (!parsed) return code_of(parsed.error());
        builder->super_peers = std::move(*parsed);
        return KELMORA_OK;
    });
}

int32_t kelmora_node_opts_builder_udp_addrs(KelmoraNodeOptsBuilder* builder, const char* addrs) {
    return guarded([&] {
        if (!is_valid_utf8(addrs)) return KELMORA_ERR_UTF8;
        std::vector<IpAddr> parsed;
        for (const std::string_view piece : split_whitespace(addrs)) {
            const auto ip = IpAddr::parse(piece);
            if (!ip) return KELMORA_ERR_ADDR_PARSE;
            parsed.push_back(*ip);
        }
        builder->udp_addrs = std::move(parsed);
        return KELMORA_OK;
    });
}

int32_t kelmora_node_opts_builder_udp_port(KelmoraNodeOptsBuilder* builder, uint16_t port) {
    builder->udp_port = port;
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_udp_port_none(KelmoraNodeOptsBuilder* builder) {
    builder->udp_port.reset();
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_mtu(KelmoraNodeOptsBuilder* builder, uint64_t bytes) {
    builder->mtu = bytes;
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_max_peers(KelmoraNodeOptsBuilder* builder, uint64_t count) {
    builder->max_peers = count;
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_hello_timeout(KelmoraNodeOptsBuilder* builder, uint64_t ms) {
    builder->hello_timeout = {ms};
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_hello_max_age(KelmoraNodeOptsBuilder* builder, uint64_t ms) {
    builder->hello_max_age = {ms};
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_housekeeping_interval(KelmoraNodeOptsBuilder* builder,
                                                        uint64_t ms) {
    builder->housekeeping_interval = {ms};
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_min_pow_difficulty(KelmoraNodeOptsBuilder* builder,
                                                     uint8_t bits) {
    builder->min_pow_difficulty = bits;
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_arm_messages(KelmoraNodeOptsBuilder* builder, bool arm) {
    builder->arm_messages = arm;
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_process_unites(KelmoraNodeOptsBuilder* builder, bool process) {
    builder->process_unites = process;
    return KELMORA_OK;
}

int32_t kelmora_node_opts_builder_build(KelmoraNodeOptsBuilder* builder,
                                        KelmoraNodeOpts** out_opts) {
    return guarded([&] {
        auto opts = consume(builder)->build();
        if (!opts) return code_of(opts.error().kind());
        *out_opts = new KelmoraNodeOpts{std::move(*opts)};
        return KELMORA_OK;
    });
}

int32_t kelmora_node_opts_free(KelmoraNodeOpts* opts) {
    return free_handle(opts);
}

bool kelmora_node_opts_arm_messages(const KelmoraNodeOpts* opts) {
    return opts->arm_messages;
}

bool kelmora_node_opts_process_unites(const KelmoraNodeOpts* opts) {
    return opts->process_unites;
}

bool kelmora_node_opts_enforce_tcp(const KelmoraNodeOpts* opts) {
    return opts->enforce_tcp;
}

uint64_t kelmora_node_opts_hello_timeout(const KelmoraNodeOpts* opts) {
    return opts->hello_timeout.count;
}

uint64_t kelmora_node_opts_hello_max_age(const KelmoraNodeOpts* opts) {
    return opts->hello_max_age.count;
}

uint64_t kelmora_node_opts_housekeeping_interval(const KelmoraNodeOpts* opts) {
    return opts->housekeeping_interval.count;
}

uint64_t kelmora_node_opts_max_peers(const KelmoraNodeOpts* opts) {
    return opts->max_peers;
}

uint64_t kelmora_node_opts_udp_sockets(const KelmoraNodeOpts* opts) {
    return opts->udp_sockets;
}

uint8_t kelmora_node_opts_min_pow_difficulty(const KelmoraNodeOpts* opts) {
    return opts->min_pow_difficulty;
}

uint32_t kelmora_node_opts_mtu(const KelmoraNodeOpts* opts) {
    return static_cast<uint32_t>(opts->mtu);
}

int32_t kelmora_node_opts_udp_port(const KelmoraNodeOpts* opts) {
    return opts->udp_port ? *opts->udp_port : KELMORA_UDP_PORT_NONE;
}
