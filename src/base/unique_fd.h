/*
 * Owns a file descriptor and closes it on destruction. A negative value means that there is none,
 * and a move leaves the source so.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace kelmora {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        // `taken` ends up with the old descriptor and closes it. A move to itself keeps the
        // descriptor.
        UniqueFd taken(std::move(other));
        std::swap(fd_, taken.fd_);
        return *this;
    }
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace kelmora
