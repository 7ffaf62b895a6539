#include "runtime/alarm.h"

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include "runtime/completion.h"

namespace kelmora {

struct Alarm::Timer : asio::steady_timer {
    using asio::steady_timer::steady_timer;
};

Alarm::Alarm(Worker& worker) : timer_(std::make_unique<Timer>(worker.context())) {}

Alarm::~Alarm() = default;

Task<> Alarm::sleep_until(Deadline deadline) {
    timer_->expires_at(deadline);
    co_await Completion([this](auto resume) { timer_->async_wait(std::move(resume)); });
}

void Alarm::ring() {
    timer_->cancel();
}

}  // namespace kelmora
