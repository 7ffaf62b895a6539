#include "runtime/join_set.h"

namespace kelmora {
namespace {

JoinSet::Outcome outcome_of(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
        return {};
    } catch (const std::exception& error) {
        return std::unexpected(error.what());
    } catch (...) {
        return std::unexpected("unknown exception");
    }
}

}  // namespace

void JoinSet::spawn(Task<> task) {
    worker_->spawn(std::move(task),
                   [sender = outcomes_.sender()](const std::exception_ptr& failure) {
                       sender.send(outcome_of(failure));
                   });
    ++running_;
}

Task<std::optional<JoinSet::Outcome>> JoinSet::join_next() {
    if (running_ == 0) co_return std::nullopt;
    --running_;
    co_return co_await outcomes_.receive();
}

}  // namespace kelmora
