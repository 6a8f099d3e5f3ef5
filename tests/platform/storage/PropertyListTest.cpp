/*
 * Checks that a Value survives the trip to XML text and back, that binary lists are read too, and
 * that values or bytes outside the format are refused. One nested sample() feeds the conversion,
 * storability and file tests, so a kind of value added there is covered by all of them. The file
 * tests look at the disk itself: permission bits, leftover files, and what becomes of a stored
 * list that is damaged or unreadable. The last test exercises the directory and atomic-write
 * helpers directly.
 */
#include "platform/storage/PropertyList.h"

#include "platform/core/Files.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using platform::Array;
using platform::Data;
using platform::Date;
using platform::Dictionary;
using platform::Files;
using platform::PropertyList;
using platform::Value;

namespace {

// Holds values that a careless conversion would change: 9007199254740993 is 2^53 + 1, which a
// double cannot represent, 0.1 has no exact binary form, and the bytes 0xfe and 0xff never occur
// in UTF-8. The text with <, & and > comes back only if the writer escapes it.
Value sample()
{
    return Dictionary {
        { "名字", "张三 <&> \"引号\" 'x'" },
        { "count", -42 },
        { "big", std::int64_t { 9007199254740993 } },
        { "ratio", 0.1 },
        { "on", true },
        { "off", false },
        { "bytes", Data { 0, 1, 0xfe, 0xff } },
        { "when", Date { 1700000000 } },
        { "empty", Dictionary {} },
        { "list", Array { 1, "二", Array { 3.5, Dictionary { { "深", Dictionary { { "k", "值" } } } } } } },
    };
}


}  // namespace

TEST(PropertyList, XmlRoundTripKeepsTypesChineseAndNesting)
{
    const auto xml = PropertyList::toXml(sample());
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml->starts_with("<?xml"));
    EXPECT_NE(xml->find("<key>名字</key>"), std::string::npos) << "Chinese is written as UTF-8";
    const auto back = PropertyList::fromData(*xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
    // The kinds are asked for apart from the equality check, so a count that comes back as a real,
    // or a flag that comes back as a number, is reported by itself.
    EXPECT_TRUE((*back)["count"].isInteger());
    EXPECT_TRUE((*back)["ratio"].isReal());
    EXPECT_TRUE((*back)["on"].isBool());
    EXPECT_EQ((*back)["list"][2][1]["深"]["k"].string(), "值");
}

TEST(PropertyList, TopLevelValuesOtherThanDictionaries)
{
    for (const Value& value : { Value(Array { "a", 1 }), Value("文本"), Value(7), Value(Data {}) }) {
        const auto xml = PropertyList::toXml(value);
        ASSERT_TRUE(xml) << value;
        EXPECT_EQ(PropertyList::fromData(*xml), value);
    }
}

TEST(PropertyList, ReadsBinaryLists)
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "s", plist_new_string("中文"));
    // The library takes an unsigned number here, so -3 is passed as its 64-bit pattern, 2^64 - 3,
    // and the reader has to turn that back into -3.
    plist_dict_set_item(root, "n", plist_new_uint(static_cast<uint64_t>(-3)));
    plist_dict_set_item(root, "d", plist_new_date(700000000, 500000));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_bool(1));
    // The dictionary takes ownership of the items set in it, so freeing root later frees this list
    // as well.
    plist_dict_set_item(root, "a", list);
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    plist_free(root);
    ASSERT_TRUE(binary);
    // Binary lists contain zero bytes, so the copy goes by length. It must be made before the
    // library's buffer is freed.
    const std::string bytes(binary, length);
    plist_to_bin_free(binary);

    ASSERT_TRUE(bytes.starts_with("bplist"));
    const auto value = PropertyList::fromData(bytes);
    ASSERT_TRUE(value);
    // libplist counts dates from 2001-01-01, while Date counts from 1970; 978307200 seconds lie
    // between the two. The 500000 microseconds passed above become the .5, which gives
    // 1678307200.5.
    const Value expected = Dictionary {
        { "s", "中文" }, { "n", -3 }, { "d", Date { 978307200.0 + 700000000.5 } }, { "a", Array { true } }
    };
    EXPECT_EQ(*value, expected);
}

TEST(PropertyList, RefusesValuesWithoutAPropertyListForm)
{
    struct Thing : platform::Object {};
    // A null is refused at the top and also deep inside containers. The explicit lengths keep the
    // zero byte in the two strings; built from the literals alone they would end before it and
    // hold nothing to refuse.
    const Value refused[] = {
        Value(),
        Value(std::make_shared<Thing>()),
        Dictionary { { "a", Array { 1, Value() } } },
        Value(std::string("a\0b", 3)),
        Dictionary { { std::string("k\0", 2), 1 } },
    };
    for (const Value& value : refused) {
        EXPECT_FALSE(PropertyList::isStorable(value)) << value;
        EXPECT_FALSE(PropertyList::toXml(value)) << value;
    }
    EXPECT_TRUE(PropertyList::isStorable(sample()));
}

// A binary list of one dictionary whose only key is "a\0b" in UTF-16 (value
// "x"): the format can hold such a key, the reader must refuse it rather than
// abort.
std::string binaryListWithNulInKey()
{
    // The header fills bytes 0 to 7, so the dictionary starts at 0x08 and takes 3 bytes, the key
    // at 0x0B takes 7, and the value at 0x12 takes 2. The offset table therefore begins at 0x14,
    // as the last field says. Changing the length of an object moves the offsets after it.
    const char bytes[] = "bplist00"
                         "\xD1\x01\x02" // dictionary: key object 1, value object 2
                         "\x63" "\0a\0\0\0b" // UTF-16 string of 3
                         "\x51" "x"
                         "\x08\x0B\x12" // offsets of the three objects
                         "\0\0\0\0\0\0" "\x01\x01" // offset and reference sizes
                         "\0\0\0\0\0\0\0\x03" // objects
                         "\0\0\0\0\0\0\0\0" // top object
                         "\0\0\0\0\0\0\0\x14"; // offset table
    // sizeof counts the embedded zeros, where a search for the end would stop at the first one.
    // The 1 taken off is the terminator of the literal.
    return std::string(bytes, sizeof bytes - 1);
}

TEST(PropertyList, RejectsMalformedData)
{
    const std::string malformed[] = {
        "", "garbage", "<?xml version=\"1.0\"?><plist><dict><key>a</key>", "bplist00", binaryListWithNulInKey(),
    };
    for (const std::string& bytes : malformed)
        EXPECT_FALSE(PropertyList::fromData(bytes)) << bytes;
}

TEST(PropertyList, FileWriteIsPrivateAndAtomic)
{
    test::TempDir folder;
    const std::string path = folder.file("list.plist");
    ASSERT_TRUE(PropertyList::writeFile(path, sample()));
    EXPECT_EQ(int(std::filesystem::status(path).permissions()), 0600);
    EXPECT_EQ(PropertyList::readFile(path), sample());

    // A value that cannot be written leaves the good file in place.
    EXPECT_FALSE(PropertyList::writeFile(path, Array { Value() }));
    EXPECT_EQ(PropertyList::readFile(path), sample());

    ASSERT_TRUE(PropertyList::writeFile(path, Dictionary { { "k", 1 } }));
    EXPECT_EQ(PropertyList::readFile(path), Value(Dictionary { { "k", 1 } }));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";

    EXPECT_FALSE(PropertyList::readFile(folder.file("missing.plist")));
    // writeFile() does not create missing parent folders; it reports failure instead.
    EXPECT_FALSE(PropertyList::writeFile(folder.file("no/such/folder.plist"), sample()));
}

// Three outcomes are kept apart: an absent file gives an empty array, content that is no list is
// moved aside and also gives an empty array, and a path that cannot be read gives no value and
// stays untouched. A caller can thus tell a fresh start from a failed read.
TEST(PropertyList, AStoredListThatIsNoListIsKeptAsideAndOneThatCannotBeReadIsNotRead)
{
    test::TempDir folder;
    const std::string path = folder.file("orders.plist");
    EXPECT_EQ(PropertyList::readStoredArray(path, "orders"), Array());
    const Array list { "a", Dictionary { { "k", 1 } } };
    ASSERT_TRUE(PropertyList::writeFile(path, list));
    EXPECT_EQ(PropertyList::readStoredArray(path, "orders"), list);
    EXPECT_TRUE(test::setAsideContents(path).empty());

    // The first is no property list at all; the second is well formed but has a dictionary at the
    // top. Both are treated as damage.
    const std::string notALists[] = { "garbage", *PropertyList::toXml(Dictionary { { "k", 1 } }) };
    for (const std::string& bytes : notALists) {
        ASSERT_TRUE(Files::writeAtomically(path, bytes));
        EXPECT_EQ(PropertyList::readStoredArray(path, "orders"), Array()) << bytes;
        EXPECT_FALSE(std::filesystem::exists(path)) << bytes;
    }
    const std::vector<std::string> aside(std::begin(notALists), std::end(notALists));
    // Both damaged contents are still there byte for byte, so setting the second aside did not
    // replace the first.
    EXPECT_EQ(test::setAsideContents(path), aside);

    // The path is free because the bad file was moved away. A directory in its place exists but
    // cannot be read as a file.
    std::filesystem::create_directory(path);
    EXPECT_FALSE(PropertyList::readStoredArray(path, "orders"));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(test::setAsideContents(path), aside);
}

TEST(Files, PrivateDirectoryAndAtomicReplace)
{
    test::TempDir folder;
    const std::string nested = folder.file("a/b");
    ASSERT_TRUE(Files::makePrivateDirectory(nested));
    EXPECT_EQ(int(std::filesystem::status(nested).permissions()), 0700);
    ::chmod(nested.c_str(), 0755);
    ASSERT_TRUE(Files::makePrivateDirectory(nested));
    EXPECT_EQ(int(std::filesystem::status(nested).permissions()), 0700) << "an existing folder is made private too";

    const std::string file = nested + "/f";
    ASSERT_TRUE(Files::writeAtomically(file, std::string("x\0y", 3)));
    // The mode passed with this second write is the one the replaced file must end up with.
    ASSERT_TRUE(Files::writeAtomically(file, "second", 0640));
    EXPECT_EQ(Files::read(file), "second");
    EXPECT_EQ(int(std::filesystem::status(file).permissions()), 0640);
    EXPECT_FALSE(Files::makePrivateDirectory(file)) << "a file is no folder";
    EXPECT_FALSE(Files::read(nested + "/missing"));
}
