// The setters that take a text either refuse it and change nothing, or understand it.

#include <iconv.h>

#include "ffi/handles.h"
#include "require.h"

namespace kelmora::fuzz {
namespace {

/// A text option: how it is set, what it may refuse with, and its value as a text for the setter.
struct Option {
    std::int32_t (*set)(KelmoraNodeOptsBuilder*, const char*);
    // Leaves out KELMORA_ERR_UTF8, which try_text checks against is_utf8.
    std::vector<std::int32_t> refusals;
    std::string (*print)(const NodeOptsBuilder&);
    std::string example;
};

// Writes out networkId and tcpPort even where the text left them to their defaults, so the result
// may differ from what was set. The trailing space separates one URL from the next.
std::string print_super_peers(const NodeOptsBuilder& builder) {
    std::string text;
    for (const SuperPeerUrl& url : builder.super_peers.value()) {
        text += fmt::format("udp://{}?publicKey={}&networkId={}&tcpPort={} ", url.addr,
                            url.public_key, url.network_id, url.tcp_port);
    }
    return text;
}

std::string print_udp_addrs(const NodeOptsBuilder& builder) {
    return join(builder.udp_addrs, " ");
}

/// The C library's opinion.
bool is_utf8(std::string text) {
    // A named byte order keeps a byte order mark out of the output.
    static auto* const to_utf32 = ::iconv_open("UTF-32LE", "UTF-8");
    // Each UTF-8 byte yields at most one four-byte unit, so the output cannot run out of room, and
    // a failure means bad or truncated input.
    std::string wide(4 * text.size(), '\0');
    char* in = text.data();
    char* out = wide.data();
    std::size_t in_left = text.size();
    std::size_t out_left = wide.size();
    return ::iconv(to_utf32, &in, &in_left, &out, &out_left) == 0;
}

void try_text(const Option& option, const std::string& text) {
    const std::unique_ptr<KelmoraNodeOptsBuilder, decltype(&kelmora_node_opts_builder_free)>
        builder(kelmora_node_opts_builder_new(), kelmora_node_opts_builder_free);
    // Gives the builder a known value first, so that a refusal below has something to preserve.
    require(option.set(builder.get(), option.example.c_str()) == KELMORA_OK,
            "a good text is taken");
    const std::string before = option.print(*builder);

    const std::int32_t code = option.set(builder.get(), text.c_str());
    const std::string after = option.print(*builder);
    // Checked both ways: bad UTF-8 must get this code even if the text is malformed in other ways
    // too, and valid UTF-8 must never get it.
    require((code == KELMORA_ERR_UTF8) == !is_utf8(text), "exactly what is not UTF-8 is called so");

    if (code == KELMORA_OK) {
        // Compares with the printed form and not with the input, whose spacing and omitted
        // parameters need not survive.
        require(option.set(builder.get(), after.c_str()) == KELMORA_OK &&
                    option.print(*builder) == after,
                "what was understood reads back the same");
    } else {
        require(code == KELMORA_ERR_UTF8 || std::ranges::count(option.refusals, code) != 0,
                "the code is one that the header lists");
        require(after == before, "a refused text changes nothing");
    }
}

void run(const std::string& text) {
    static const Option super_peers{kelmora_node_opts_builder_super_peers,
                                    {KELMORA_ERR_URL_NO_PUBLIC_KEY, KELMORA_ERR_URL_NO_ADDR,
                                     KELMORA_ERR_URL_INVALID, KELMORA_ERR_URL_INVALID_PUBLIC_KEY},
                                    print_super_peers,
                                    "udp://127.0.0.1:1?publicKey=" + std::string(64, '7')};
    static const Option udp_addrs{kelmora_node_opts_builder_udp_addrs,
                                  {KELMORA_ERR_ADDR_PARSE},
                                  print_udp_addrs,
                                  "127.0.0.1"};
    try_text(super_peers, text);
    try_text(udp_addrs, text);
}

}  // namespace
}  // namespace kelmora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The setters stop at the first zero byte, so is_utf8 must see no more than they do: 61 00 FF
    // is tested as the one byte 61.
    kelmora::fuzz::run({data, std::find(data, data + size, 0)});
    return 0;
}
