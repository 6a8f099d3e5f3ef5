#include "platform/net/Url.h"

#include <gtest/gtest.h>

namespace {

using platform::Url;

TEST(UrlTest, ParsesTheParts)
{
    const auto url = Url::parse("HTTPS://user:secret@Example.com:8443/a/b.json?token=abc&x=1#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->host, "Example.com");
    EXPECT_EQ(url->port, 8443u);
    EXPECT_EQ(url->path, "/a/b.json");
    EXPECT_EQ(url->query, "token=abc&x=1");
    EXPECT_EQ(url->schemeHostPath(), "https://Example.com:8443/a/b.json");
}

TEST(UrlTest, RefusesTextThatIsNotAUrlOrNeedsEscaping)
{
    for (const char* text : { "", "no scheme", "/relative/path", "http://host/a b", "http://host/中文",
                              "http://host/100%", "http://host/a\"b", "http://host/{x}", "http://host/a\tb" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Url::parse(text));
    }
}

TEST(UrlTest, EscapesOnlyWhatAUrlCannotHold)
{
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {
             Case { "http://h/a b", "http://h/a%20b" },
             Case { "http://h/中", "http://h/%E4%B8%AD" },
             Case { "http://h/p?q=a%20b&r=50%", "http://h/p?q=a%20b&r=50%25" },
             Case { "http://h/{x}|\"<>^`\\", "http://h/%7Bx%7D%7C%22%3C%3E%5E%60%5C" },
             Case { "http://h/a/b?c=d&e=f#g", "http://h/a/b?c=d&e=f#g" },
             Case { "", "" },
         }) {
        SCOPED_TRACE(c.in);
        const std::string once = Url::escapeInvalidCharacters(c.in);
        EXPECT_EQ(once, c.out);
        EXPECT_EQ(Url::escapeInvalidCharacters(once), once);
    }
}

TEST(UrlTest, EscapedTextParses)
{
    const auto url = Url::parse(Url::escapeInvalidCharacters("http://127.0.0.1:8080/路径 一?名=值"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path, "/%E8%B7%AF%E5%BE%84%20%E4%B8%80");
    EXPECT_EQ(url->query, "%E5%90%8D=%E5%80%BC");
}

TEST(UrlTest, LoggableFormDropsQueryAndUserInfo)
{
    EXPECT_EQ(platform::loggableUrl("http://u:pw@10.0.0.1/api/login.do?token=SECRET&pwd=x"),
              "http://10.0.0.1/api/login.do");
    EXPECT_EQ(platform::loggableUrl("http://h/a b?token=SECRET"), "http://h/a%20b");
    EXPECT_EQ(platform::loggableUrl("not a url?token=SECRET"), "");
}

} // namespace
