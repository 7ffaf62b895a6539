#include "peer/short_id_index.h"

#include "crypto/random.h"
#include "message/public_header.h"

namespace kelmora {

ShortId random_short_id() {
    return ShortId::from(random_array<ShortHeader::kSize>());
}

ShortIdIndex::Claim ShortIdIndex::claim(const PublicKey& peer,
                                        const std::function<ShortId()>& draw) {
    auto held = std::make_shared<std::atomic<bool>>(true);
    for (;;) {
        const ShortId id = draw();
        // Short ids are looked up first, so the magic number would swallow every public header.
        if (!id || id.bytes() == kMagicNumber.bytes) continue;
        if (owners_.try_insert(id, {peer, held}).inserted) return {id, std::move(held)};
    }
}

std::optional<PublicKey> ShortIdIndex::find(ShortId id) const {
    const auto owner = owners_.find(id);
    return owner ? std::optional(owner->key) : std::nullopt;
}

std::vector<PublicKey> ShortIdIndex::sweep(
    const std::function<ShortId(const PublicKey&)>& current_id_of) {
    const auto removed = owners_.erase_if([&](ShortId id, const Owner& owner) {
        return !owner.claimed->load() && current_id_of(owner.key) != id;
    });
    std::vector<PublicKey> keys;
    keys.reserve(removed.size());
    for (const auto& [id, owner] : removed) keys.push_back(owner.key);
    return keys;
}

}  // namespace kelmora
