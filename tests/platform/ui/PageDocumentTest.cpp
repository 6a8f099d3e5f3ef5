#include "platform/web/PageDocument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using ui::PageDocument;

TEST(PageDocumentTest, ReadsTitleScriptsAndTheTextAPageShows)
{
    struct Case {
        const char* html;
        const char* title;
        const char* text;
        std::vector<std::string> scripts;
    };
    const Case cases[] = {
        { "<html><head><title>通知</title><script>function f(){}</script></head><body><p>第一段</p><p>第二段</p></body></html>",
          "通知", "第一段\n第二段", { "function f(){}" } },
        { "<TITLE>A &amp; B</TITLE><BODY>x &lt;y&gt;<br>z&nbsp;&nbsp;w</BODY>", "A & B", "x <y>\nz w", {} },
        { "<body><style>p{color:red}</style><script type='text/javascript'>var a = '<p>';</script>only   this</body>",
          "", "only this", { "var a = '<p>';" } },
        { "<script src='x.js'></script><script type='text/template'>t</script><script type=''>a=1</script>", "", "",
          { "a=1" } },
        { "<header>页眉</header><p>内容</p>", "", "页眉\n内容", {} },
        { "plain text", "", "plain text", {} },
        { "", "", "", {} },
        { "<p>unclosed <b>bold", "", "unclosed bold", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        PageDocument page(c.html);
        EXPECT_EQ(page.title(), c.title);
        EXPECT_EQ(page.visibleText(), c.text);
        EXPECT_EQ(page.scripts(), c.scripts);
        EXPECT_TRUE(page.isElement(page.body()));
    }
}

TEST(PageDocumentTest, ElementsAreMadeFoundAndMovedButNeverIntoThemselves)
{
    PageDocument page("<body><div id='box'>旧</div></body>");
    const auto box = page.elementById("box");
    ASSERT_TRUE(page.isElement(box));
    EXPECT_EQ(page.tagName(box), "DIV");
    EXPECT_EQ(page.elementById("none"), PageDocument::kNone);

    const auto line = page.createElement("P");
    ASSERT_NE(line, PageDocument::kNone);
    ASSERT_TRUE(page.setTextContent(line, "新的一行"));
    // Not attached yet: not shown, not found.
    ASSERT_TRUE(page.setAttribute(line, "id", "line"));
    EXPECT_EQ(page.elementById("line"), PageDocument::kNone);
    EXPECT_EQ(page.visibleText(), "旧");
    ASSERT_TRUE(page.appendChild(box, line));
    EXPECT_EQ(page.elementById("line"), line);
    EXPECT_EQ(page.visibleText(), "旧\n新的一行");
    EXPECT_EQ(page.innerHTML(box), "旧<p id=\"line\">新的一行</p>");

    EXPECT_FALSE(page.appendChild(line, box)) << "an ancestor cannot go under its descendant";
    EXPECT_FALSE(page.appendChild(line, line));
    EXPECT_FALSE(page.appendChild(page.createText("t"), line)) << "a text holds no children";
    EXPECT_EQ(page.createElement("bad name"), PageDocument::kNone);
    EXPECT_EQ(page.createElement(""), PageDocument::kNone);
    EXPECT_FALSE(page.setAttribute(line, "on click", "x"));

    ASSERT_TRUE(page.setInnerHTML(box, "<b>甲</b> &amp; <i>乙</i><script>s()</script>"));
    EXPECT_EQ(page.innerHTML(box), "<b>甲</b> &amp; <i>乙</i><script>s()</script>");
    EXPECT_EQ(page.visibleText(), "甲 & 乙");
    EXPECT_EQ(page.textContent(box), "甲 & 乙s()");
    ASSERT_TRUE(page.removeChild(page.body(), box));
    EXPECT_EQ(page.visibleText(), "");
    EXPECT_FALSE(page.removeChild(page.body(), box));
}

TEST(PageDocumentTest, TheBudgetStopsGrowthAndDeepTreesAreWalkedWithoutRecursion)
{
    PageDocument page("<p>页</p>", 64 * 1024);
    auto parent = page.body();
    int made = 0;
    for (;;) {
        const auto child = page.createElement("div");
        if (child == PageDocument::kNone || !page.appendChild(parent, child))
            break;
        parent = child;
        ++made;
    }
    EXPECT_GT(made, 100);
    EXPECT_LE(page.bytes(), 64u * 1024);
    EXPECT_FALSE(page.setTextContent(parent, std::string(70 * 1024, 'x')));
    EXPECT_EQ(page.visibleText(), "页");

    // A chain far deeper than any stack would take, under a large budget.
    PageDocument deep("", 64 * 1024 * 1024);
    parent = deep.body();
    for (int i = 0; i < 100000; ++i) {
        const auto child = deep.createElement("span");
        ASSERT_TRUE(deep.appendChild(parent, child));
        parent = child;
    }
    ASSERT_TRUE(deep.setTextContent(parent, "底"));
    EXPECT_EQ(deep.visibleText(), "底");
    EXPECT_EQ(deep.textContent(deep.body()), "底");
    EXPECT_EQ(deep.innerHTML(deep.body()).size(), 100000u * std::string("<span></span>").size() + std::string("底").size());

    // A page larger than the budget keeps its beginning.
    std::string big;
    for (int i = 0; i < 5000; ++i)
        big += "<p>段落" + std::to_string(i) + "</p>";
    PageDocument cut(big, 64 * 1024);
    const std::string shown = cut.visibleText();
    EXPECT_EQ(shown.rfind("段落0\n", 0), 0u);
    EXPECT_EQ(shown.find("段落4999"), std::string::npos);
}

TEST(PageDocumentTest, ColoursAndLinksCoverTheirStretchesOfTheShownText)
{
    using Run = PageDocument::StyledRun;
    const gfx::Color gray = gfx::Color::fromHex(0x808080);
    const gfx::Color blue = PageDocument::linkColor();
    auto runsOf = [](const std::string& html, std::string& text) {
        PageDocument::Shown shown = PageDocument(html).shown();
        text = shown.text;
        return shown.runs;
    };
    std::string text;

    EXPECT_TRUE(runsOf("<body><p>正文</p></body>", text).empty());

    // The body's text colour covers every line; the line ends are not part of it.
    auto runs = runsOf("<BODY style=font-size:14px  text=gray><p>第一行</p><p>第二行</p></BODY>", text);
    EXPECT_EQ(text, "第一行\n第二行");
    const Run paragraphEnd { 9, 10, std::nullopt, false, false, 0, true };
    EXPECT_EQ(runs, (std::vector<Run> { { 0, 9, gray, false }, paragraphEnd, { 10, 19, gray, false } }));

    // An inline colour inside it wins, and the body's comes back after it.
    runs = runsOf("<body text=\"#808080\">a <span style=\"font-weight:bold; COLOR: rgb(204, 0, 0)\">bc</span> d</body>",
                  text);
    EXPECT_EQ(text, "a bc d");
    EXPECT_EQ(runs, (std::vector<Run> { { 0, 2, gray, false }, { 2, 4, gfx::Color::fromHex(0xCC0000), false },
                                        { 4, 6, gray, false } }));

    // Links: the body's link colour or the link blue; a colour set on the link wins.
    runs = runsOf("<body>see <a href=\"http://a.cn\">here</a> or <a name=x>there</a></body>", text);
    EXPECT_EQ(text, "see here or there");
    EXPECT_EQ(runs, (std::vector<Run> { { 4, 8, blue, true } }));
    runs = runsOf("<body link=red text=gray><a href=\"/x\">a</a><a href=\"/y\"><font color=green>b</font></a></body>", text);
    EXPECT_EQ(runs, (std::vector<Run> { { 0, 1, gfx::Color::fromHex(0xFF0000), true },
                                        { 1, 2, gfx::Color::fromHex(0x008000), true } }));
}

TEST(PageDocumentTest, HeadingsAndBoldTextAreMarkedAndParagraphsEndApart)
{
    using Run = PageDocument::StyledRun;
    const auto shown = [](const std::string& html) { return PageDocument(html).shown(); };

    // A heading is bold and of its level; the line ends around a paragraph
    // are marked, a <br>'s and a <div>'s are not.
    auto page = shown("<body><h1>标题</h1><p>第一段<br>下一行</p><div>块</div><div>又一块</div>"
                      "<h3>小节</h3>正文 <b>粗</b> 和 <strong>强</strong></body>");
    EXPECT_EQ(page.text, "标题\n第一段\n下一行\n块\n又一块\n小节\n正文 粗 和 强");
    const auto at = [&](std::size_t byte) {
        for (const Run& run : page.runs)
            if (run.begin <= byte && byte < run.end)
                return run;
        return Run { byte, byte + 1, std::nullopt, false, false, 0, false };
    };
    const std::size_t line1 = page.text.find('\n');
    EXPECT_EQ(at(0).heading, 1);
    EXPECT_TRUE(at(0).bold);
    EXPECT_EQ(at(0).end, line1);
    EXPECT_TRUE(at(line1).paragraphBreak);
    const std::size_t br = page.text.find('\n', line1 + 1);
    EXPECT_FALSE(at(br).paragraphBreak);
    EXPECT_FALSE(at(br + 1).bold);
    // The end of the <p> is a paragraph's; between the two <div>s it is not.
    const std::size_t pEnd = page.text.find('\n', br + 1);
    EXPECT_TRUE(at(pEnd).paragraphBreak);
    const std::size_t divs = page.text.find('\n', pEnd + 1);
    EXPECT_FALSE(at(divs).paragraphBreak);
    // The <h3> starts a paragraph after the <div>s and ends one.
    const std::size_t h3 = page.text.find("小节");
    EXPECT_TRUE(at(h3 - 1).paragraphBreak);
    EXPECT_EQ(at(h3).heading, 3);
    EXPECT_TRUE(at(h3 + std::string("小节").size()).paragraphBreak);
    // <b> and <strong> are bold, not headings; the text between is neither.
    const std::size_t bold = page.text.find("粗");
    EXPECT_EQ(at(bold), (Run { bold, bold + 3, std::nullopt, false, true, 0, false }));
    const std::size_t strong = page.text.find("强");
    EXPECT_EQ(at(strong), (Run { strong, strong + 3, std::nullopt, false, true, 0, false }));
    EXPECT_FALSE(at(page.text.find("和")).bold);

    // Bold inside a coloured link keeps both.
    page = shown("<body><a href=\"/x\"><b>链接</b></a></body>");
    ASSERT_EQ(page.runs.size(), 1u);
    EXPECT_TRUE(page.runs[0].bold);
    EXPECT_TRUE(page.runs[0].link);
    EXPECT_EQ(page.runs[0].color, PageDocument::linkColor());
}

TEST(PageDocumentTest, ReadsTheColoursPagesWrite)
{
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        { "gray", 0x808080 }, { " Grey ", 0x808080 }, { "#333", 0x333333 }, { "c00000", 0xC00000 },
        { "#A0b1C2", 0xA0B1C2 }, { "rgb(1, 2,3)", 0x010203 }, { "rgb(300,0,0)", 0xFF0000 },
        { "", std::nullopt }, { "#12", std::nullopt }, { "#12345g", std::nullopt }, { "rgb(1,2)", std::nullopt },
        { "nocolour", std::nullopt }, { "rgb(a,b,c)", std::nullopt },
    };
    for (const auto& [text, rgb] : cases) {
        const auto color = PageDocument::parseColor(text);
        ASSERT_EQ(color.has_value(), rgb.has_value()) << text;
        if (rgb) {
            EXPECT_EQ(*color, gfx::Color::fromHex(*rgb)) << text;
        }
    }
}

} // namespace
