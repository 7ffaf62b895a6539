#include "runtime/runtime.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace kelmora {

Runtime::Runtime(unsigned worker_count) {
    for (unsigned i = 0; i < worker_count; ++i) {
        workers_.push_back(std::make_unique<Worker>("kelmora-w" + std::to_string(i)));
    }
    workers_.front()->open();
}

Runtime::~Runtime() {
    // Jobs and the destructors of tasks post to workers, so every worker stays until all are done.
    for (const auto& worker : workers_) worker->stop();
    blocking_pool_.stop();
    for (const auto& worker : workers_) worker->drop_tasks();
}

Worker& Runtime::idlest_worker() {
    Worker& idlest = **std::ranges::min_element(workers_, {}, &Worker::load);
    try {
        idlest.open();
        return idlest;
    } catch (const std::system_error&) {
        return *workers_.front();
    }
}

}  // namespace kelmora
