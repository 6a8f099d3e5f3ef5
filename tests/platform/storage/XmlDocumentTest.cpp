/*
 * Checks parsing, XPath selection, attribute access and child lists on one small template, and
 * then the input that must give no document. Elements come from a parsed document and refer back
 * to it, so the last test follows who keeps that document alive. Failures show as a null document
 * or an empty list, not as exceptions.
 */
#include "platform/storage/XmlDocument.h"

#include <gtest/gtest.h>

using platform::XmlDocument;
using platform::XmlElement;

namespace {

// The nested Item shows whether a path matches direct children only. The comment and the loose
// text sit between elements so that child lists can be seen to skip them.
constexpr const char* kTemplates = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
  <Item Title="起床闹钟" RemindTo="" Icon="a.png"/>
  <!-- a comment between items -->
  <Item Title="会议提醒" Style="不重复"><Note/>text<Extra/></Item>
  <Group><Item Title="nested"/></Group>
</root>)";

std::vector<std::string> titles(const std::vector<XmlElement>& elements)
{
    std::vector<std::string> out;
    for (const XmlElement& element : elements)
        out.push_back(element.stringValue("Title"));
    return out;
}

TEST(XmlDocument, XPathSelectsElementsInDocumentOrder)
{
    const auto doc = XmlDocument::parse(kTemplates);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->rootElement().has_value());
    EXPECT_EQ(doc->rootElement()->name(), "root");
    EXPECT_EQ(titles(doc->elementsForXPath("//root/Item")), (std::vector<std::string> { "起床闹钟", "会议提醒" }));
    EXPECT_EQ(titles(doc->elementsForXPath("//root/Group/Item")), (std::vector<std::string> { "nested" }));
    EXPECT_TRUE(doc->elementsForXPath("//root/Missing").empty());
    // Not an element set, and not an expression at all.
    EXPECT_TRUE(doc->elementsForXPath("count(//Item)").empty());
    EXPECT_TRUE(doc->elementsForXPath("//[").empty());
    EXPECT_TRUE(doc->elementsForXPath("").empty());
}

TEST(XmlDocument, AttributesKeepAbsentApartFromEmpty)
{
    const auto doc = XmlDocument::parse(kTemplates);
    ASSERT_NE(doc, nullptr);
    const auto items = doc->elementsForXPath("//root/Item");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].attribute("RemindTo"), std::optional<std::string>(""));
    EXPECT_EQ(items[1].attribute("RemindTo"), std::nullopt);
    // stringValue() gives the same result for an absent attribute as for an empty one; code that
    // must tell them apart needs attribute().
    EXPECT_EQ(items[1].stringValue("RemindTo"), "");
    EXPECT_EQ(items[1].attribute("Style"), std::optional<std::string>("不重复"));
}

TEST(XmlDocument, ChildrenAreElementsInOrder)
{
    const auto doc = XmlDocument::parse(kTemplates);
    ASSERT_NE(doc, nullptr);
    std::vector<std::string> names;
    for (const XmlElement& child : doc->rootElement()->children())
        names.push_back(child.name());
    EXPECT_EQ(names, (std::vector<std::string> { "Item", "Item", "Group" }));
    const auto meeting = doc->elementsForXPath("//root/Item")[1].children();
    ASSERT_EQ(meeting.size(), 2u);
    EXPECT_EQ(meeting[0].name(), "Note");
    EXPECT_EQ(meeting[1].name(), "Extra");
}

TEST(XmlDocument, BadInputGivesNoDocument)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "cut off", std::string(kTemplates).substr(0, 60) },
        { "not xml", "just text" },
        { "two roots", "<a/><b/>" },
        { "external entity",
          R"(<?xml version="1.0"?><!DOCTYPE root [<!ENTITY x SYSTEM "file:///etc/passwd">]><root>&x;</root>)" },
        { "external parameter entity",
          R"(<?xml version="1.0"?><!DOCTYPE root [<!ENTITY % p SYSTEM "http://127.0.0.1:1/x.dtd"> %p;]><root/>)" },
        { "internal entity",
          R"(<?xml version="1.0"?><!DOCTYPE root [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;">]><root>&b;</root>)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlDocument::parse(c.bytes), nullptr) << c.what;
    EXPECT_EQ(XmlDocument::parseFile("/nonexistent/ShortcutRemind.xml"), nullptr);
}

TEST(XmlDocument, ElementOutlivesEveryOtherHolderOfItsDocument)
{
    std::optional<XmlElement> kept;
    // The weak pointer observes the document without keeping it alive. After the block, the one
    // element in kept is the last holder, so the document must live until kept is reset.
    std::weak_ptr<XmlDocument> watch;
    {
        auto doc = XmlDocument::parse(kTemplates);
        ASSERT_NE(doc, nullptr);
        watch = doc;
        kept = doc->elementsForXPath("//root/Item")[1];
    }
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(kept->stringValue("Title"), "会议提醒");
    EXPECT_EQ(kept->children().size(), 2u);
    kept.reset();
    EXPECT_TRUE(watch.expired());
}

} // namespace
