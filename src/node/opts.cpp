#include "node/opts.h"

#include <bit>

#include "build_config.h"

namespace kelmora {

std::string_view error_text(NodeOptsBuildError error) {
    return error == NodeOptsBuildError::MissingField ? "`{}` must be set" : "{}";
}

Result<NodeOpts, NodeOptsBuildError> NodeOptsBuilder::build() const {
    if (!id) return fail(NodeOptsBuildError::MissingField, "id");
    if (!message_sink) return fail(NodeOptsBuildError::MissingField, "message_sink");
    if (super_peers) return NodeOpts{*this, *id, message_sink, *super_peers};

    // Never destroyed: a host may still build options while the process exits.
    static const auto& built_in = *new auto(parse_super_peer_urls(kBuiltInSuperPeers));
    if (!built_in)
        return fail(NodeOptsBuildError::Invalid, "the built-in super peers are not URLs");
    return NodeOpts{*this, *id, message_sink, *built_in};
}

Result<CheckedOpts, NodeOptsBuildError> CheckedOpts::check(NodeOpts opts) {
    if (opts.max_peers != 0 && !std::has_single_bit(opts.max_peers)) {
        return fail(NodeOptsBuildError::Invalid, "`max_peers` must be 0 or a power of two");
    }
    if (opts.housekeeping_interval.count == 0) {
        return fail(NodeOptsBuildError::Invalid, "`housekeeping_interval` must be non-zero");
    }
    return CheckedOpts(std::move(opts));
}

}  // namespace kelmora
