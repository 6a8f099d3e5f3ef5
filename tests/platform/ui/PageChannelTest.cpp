// What the host reads from a page's process is untrusted: a state that
// breaks the rules is refused whole.

#include "platform/web/PageChannel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using StyledRun = ui::PageDocument::StyledRun;

std::string payloadOf(const web::PageState& state)
{
    web::MessageWriter writer(web::MessageType::Read);
    web::writeState(writer, state);
    return writer.finish().substr(web::kMessageHeaderBytes);
}

TEST(PageChannelTest, AStateThatBreaksTheRulesIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(web::PageState&)> change;
        bool accepted;
    };
    const Case cases[] = {
        { "as the page sends it", [](web::PageState&) {}, true },
        { "a run past the text", [](web::PageState& s) { s.shown.runs.back().end = s.shown.text.size() + 1; }, false },
        { "runs out of order", [](web::PageState& s) { std::swap(s.shown.runs[0], s.shown.runs[1]); }, false },
        { "a run inside a character", [](web::PageState& s) { s.shown.runs[1].end = 3; }, false },
        { "a run ending before it begins", [](web::PageState& s) { s.shown.runs[1] = { .begin = 5, .end = 4 }; }, false },
        { "a heading past h3", [](web::PageState& s) { s.shown.runs[0].heading = 4; }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        web::PageState state;
        state.shown.text = "ab公告 text";
        state.shown.runs = { StyledRun { 0, 2, gfx::Color::red() }, StyledRun { .begin = 2, .end = 5 } };
        state.title = "标题";
        c.change(state);
        const std::string payload = payloadOf(state);
        web::MessageReader reader(payload);
        web::PageState read;
        EXPECT_EQ(web::readState(reader, read, 1024) && reader.atEnd(), c.accepted);
        if (c.accepted)
            EXPECT_EQ(read.shown.runs, state.shown.runs);
    }
}

TEST(PageChannelTest, TextsThatAreNotUtf8OrPastTheCapAreRefused)
{
    web::PageState state;
    state.shown.text = "abc";
    std::string payload = payloadOf(state);
    // The shown text's bytes follow the error count and its own length.
    const std::size_t textAt = 8 + 8;
    payload[textAt + 1] = '\xff';
    web::MessageReader reader(payload);
    web::PageState read;
    EXPECT_FALSE(web::readState(reader, read, 1024)) << "not UTF-8";

    state.shown.text = std::string(2000, 'x');
    const std::string large = payloadOf(state);
    web::MessageReader capped(large);
    EXPECT_FALSE(web::readState(capped, read, 1024)) << "past the cap";
    web::MessageReader truncated(std::string_view(large).substr(0, 100));
    EXPECT_FALSE(web::readState(truncated, read, 4096)) << "cut short";
}

} // namespace
