#include "base/log.h"

#include <gmock/gmock.h>

#include <stdexcept>

#include "support/allocations.h"
#include "support/log_capture.h"
#include "support/log_lines.h"

namespace kelmora::test {
namespace {

using testing::ElementsAre;

constexpr Logger logger{"a::target"};

struct Watched {
    friend std::string to_string(const Watched& watched) { return std::to_string(++watched.shown); }

    mutable int shown = 0;
};

struct Unprintable {
    friend std::string to_string(Unprintable /*value*/) { throw std::runtime_error("no text"); }
};

TEST(Log, EventsCarryLevelTargetMessageAndFieldsInOrder) {
    const LogCapture log;
    logger.trace("", field("b", 2), field("a", "{}"));
    logger.debug("{} of {}", 1, Listed(std::array{2, 3}), field("peer", "bob"));
    logger.warn("Failed: {}", "{not a placeholder}");
    Logger("another").error("Gone");
    EXPECT_THAT(log_lines(log),
                ElementsAre("TRACE a::target: b=2 a={}", "DEBUG a::target: 1 of [2, 3] peer=bob",
                            "WARN a::target: Failed: {not a placeholder}", "ERROR another: Gone"));
}

TEST(Log, SpansEncloseWhatHappensInTheirScope) {
    const LogCapture log;
    {
        const Span outer = logger.span("outer", field("peer", "bob"));
        const Span inner = logger.span<LogLevel::Trace>("inner");
        logger.debug("within");
    }
    EXPECT_THAT(log_lines(log),
                ElementsAre("INFO a::target: open outer peer=bob", "TRACE a::target: open inner",
                            "DEBUG a::target: within", "TRACE a::target: close inner",
                            "INFO a::target: close outer"));
}

TEST(Log, SinkSeesNoEndOfASpanThatBeganWithoutIt) {
    std::optional<LogCapture> log;
    {
        const Span early = logger.span("early");
        log.emplace();
    }
    EXPECT_THAT(log_lines(*log), testing::IsEmpty());
}

TEST(Log, NothingIsFormattedOrAllocatedWithoutASink) {
    const Watched value;
    const auto log_it = [&] {
        const Span span = logger.span("span", field("value", value));
        logger.error("{}", value, field("value", value));
    };
    EXPECT_EQ(allocations_in(log_it), 0);
    EXPECT_EQ(value.shown, 0);
    {
        const LogCapture log;
        EXPECT_GT(allocations_in(log_it), 0);
    }
    log_it();
    EXPECT_EQ(value.shown, 3);
}

TEST(Log, ValueThatCannotBeFormattedCostsOnlyItsOwnLine) {
    const LogCapture log;
    logger.warn("{}", Unprintable{});
    logger.warn("next");
    EXPECT_THAT(log_lines(log), ElementsAre("WARN a::target: next"));
}

}  // namespace
}  // namespace kelmora::test
