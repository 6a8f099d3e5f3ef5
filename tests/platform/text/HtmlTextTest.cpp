#include "platform/text/HtmlText.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlTextTest, TheCharactersThatEndATextOrAQuotedValueBecomeEntities)
{
  using platform::text::escapedHtml;
  EXPECT_EQ(escapedHtml(R"(<a href="x" title='y'>&</a>)"),
            "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;");
  // Other text, Chinese included, stays byte for byte; an entity is escaped again.
  EXPECT_EQ(escapedHtml("收到，谢谢 ok"), "收到，谢谢 ok");
  EXPECT_EQ(escapedHtml("&amp;"), "&amp;amp;");
  EXPECT_EQ(escapedHtml(""), "");
}

}  // namespace
