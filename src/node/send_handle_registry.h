#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "identity/public_key.h"
#include "node/error.h"

namespace kelmora {

class SendHandle;
using SendHandlePtr = std::shared_ptr<SendHandle>;

/// The handles that have been given out, none of which it keeps alive. Its lock is held while
/// the callbacks run, so they must not wait.
class SendHandleRegistry {
public:
    template <class Create>
    NodeResult<SendHandlePtr> get_or_create(const PublicKey& recipient, Create create) {
        const std::scoped_lock lock(mutex_);
        const auto entry = handles_.find(recipient);
        if (entry != handles_.end()) {
            if (SendHandlePtr handle = entry->second.lock()) return handle;
        }
        NodeResult<SendHandlePtr> handle = create();
        if (handle) (entry != handles_.end() ? entry->second : handles_[recipient]) = *handle;
        return handle;
    }

    /// Also for a handle that has gone since the last `erase_dead`, which is what shields a peer
    /// from pruning between two sends.
    bool contains_send_handle(const PublicKey& recipient) const {
        const std::scoped_lock lock(mutex_);
        return handles_.contains(recipient);
    }

    void erase_dead() {
        const std::scoped_lock lock(mutex_);
        std::erase_if(handles_, [](const auto& entry) { return entry.second.expired(); });
    }

    template <class Visitor>
    void for_each_live(Visitor visit) const {
        const std::scoped_lock lock(mutex_);
        for (const auto& [recipient, weak] : handles_) {
            if (const SendHandlePtr handle = weak.lock()) visit(*handle);
        }
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<PublicKey, std::weak_ptr<SendHandle>, PublicKeyHash> handles_;
};

}  // namespace kelmora
