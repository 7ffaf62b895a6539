#pragma once

#include <expected>
#include <optional>
#include <string>

#include "runtime/mailbox.h"
#include "runtime/worker.h"

namespace kelmora {

/// Tasks whose ends can be awaited one by one, by a task on the same worker.
class JoinSet {
public:
    /// For a task that threw, what it threw.
    using Outcome = std::expected<void, std::string>;

    explicit JoinSet(Worker& worker) : worker_(&worker), outcomes_(worker) {}

    void spawn(Task<> task);

    /// None when no task is left.
    Task<std::optional<Outcome>> join_next();

private:
    Worker* worker_;
    Mailbox<Outcome> outcomes_;
    std::size_t running_ = 0;
};

}  // namespace kelmora
