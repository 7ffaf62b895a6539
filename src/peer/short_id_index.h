#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/concurrent_map.h"
#include "identity/public_key.h"
#include "message/short_header.h"

namespace kelmora {

ShortId random_short_id();

/// From the short id that a packet starts with to the peer that it was given to.
class ShortIdIndex {
public:
    /// An id that is registered and that no sweep removes while this lives: long enough to give
    /// it to its peer and to enter that peer.
    class Claim {
    public:
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        ~Claim() { held_->store(false); }

        ShortId id() const { return id_; }

    private:
        friend ShortIdIndex;
        Claim(ShortId id, std::shared_ptr<std::atomic<bool>> held)
            : id_(id), held_(std::move(held)) {}

        ShortId id_;
        std::shared_ptr<std::atomic<bool>> held_;
    };

    explicit ShortIdIndex(std::uint64_t capacity) : owners_(capacity) {}

    /// Draws until the id is not 0, not the magic number, and nobody else's.
    Claim claim(const PublicKey& peer, const std::function<ShortId()>& draw = random_short_id);

    std::optional<PublicKey> find(ShortId id) const;
    std::size_t size() const { return owners_.size(); }

    /// Removes each id that is not the one its peer has now, and returns whose they were.
    std::vector<PublicKey> sweep(const std::function<ShortId(const PublicKey&)>& current_id_of);

private:
    struct Owner {
        PublicKey key;
        std::shared_ptr<const std::atomic<bool>> claimed;
    };

    // We draw the ids ourselves, so they are spread already and nobody can make them collide.
    struct Hash {
        std::size_t operator()(ShortId id) const { return id.value; }
    };

    ConcurrentMap<ShortId, Owner, Hash> owners_;
};

}  // namespace kelmora
