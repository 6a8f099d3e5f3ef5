/*
 * Exercises reading and writing whole files by name in the app's data folder, and how that folder
 * is chosen. The helpers go through the same public functions as the app, while direct system
 * calls check what really lies on disk. The file tests compare complete folder listings, so they
 * need a data folder that is empty when they start, and they do not tidy up after themselves. A
 * failed read and an empty file both give an empty string; only the log output tells some of these
 * cases apart.
 */
#include "logic/core/DocumentFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "logic/core/Settings.h"
#include "logic/core/SqlDBbase.h"
#include "platform/core/DeviceRoot.h"
#include "tests/support/TestSupport.h"

namespace {

std::string dataFile(const std::string& name)
{
    return getDocumentDir() + "/" + name;
}

bool write(const std::string& name, const std::string& content)
{
    return writeFileToDocumentPath(name, content.size(), content.data());
}

// Names come in the order readdir gives them, unsorted, so compare the list only where it has at
// most one name. A folder that cannot be opened gives an empty list.
std::vector<std::string> entries(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

TEST(DocumentFiles, WriteReplacesTheWholeFileAtomically)
{
    // The long first version matters: if the second write did not replace the whole file, the 12
    // new bytes would be followed by 4988 old ones. The binary text also has a zero byte and 0xff,
    // which must survive both ways.
    ASSERT_TRUE(write("corvela.txt", std::string(5000, 'x')));
    const std::string binary("new\0content\xff", 12);
    ASSERT_TRUE(write("corvela.txt", binary));
    EXPECT_EQ(readFileFromDocumentPath("corvela.txt"), binary);
    EXPECT_EQ(entries(getDocumentDir()), std::vector<std::string>{ "corvela.txt" });  // no temporary left
    struct stat status {};
    ASSERT_EQ(::stat(dataFile("corvela.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_TRUE(write("empty", ""));
    EXPECT_EQ(readFileFromDocumentPath("empty"), "");
}

// A missing file is an ordinary case and must stay silent, unlike the directory read further down,
// which returns the same empty string but logs.
TEST(DocumentFiles, MissingFileReadsEmptyWithoutALogLine)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(readFileFromDocumentPath("absent.txt"), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DocumentFiles, NamesThatAreNoPlainComponentAreRefused)
{
    const test::TempDir outside;
    std::ofstream(outside.file("secret")) << "outside";
    // Climbs up with parent steps and then down to a file that really exists, so a read that
    // followed the path would return "outside" instead of nothing.
    const std::string escape = "../../../../../../../../.." + outside.file("secret");
    // The explicit length 3 keeps the zero byte inside the name; taken as a C string it would
    // shrink to the harmless looking "a".
    for (const std::string& name : { std::string("a/b"), std::string("/etc/passwd"), std::string(".."),
                                     std::string("."), std::string(""), std::string("a\\b"),
                                     std::string("a\0b", 3), escape }) {
        EXPECT_FALSE(write(name, "data")) << name;
        EXPECT_EQ(readFileFromDocumentPath(name), "") << name;
    }
    // The refused writes must have left the outside file as it was, and no file under any of these
    // names may have appeared in the data folder.
    std::ifstream in(outside.file("secret"));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "outside");
    EXPECT_TRUE(entries(getDocumentDir()).empty());
}

TEST(DocumentFiles, ReadingADirectoryFailsWithALogLine)
{
    ASSERT_EQ(::mkdir(dataFile("folder").c_str(), 0700), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(readFileFromDocumentPath("folder"), "");
    EXPECT_NE(testing::internal::GetCapturedStdout().find(">>>read file failed! file name = folder"),
              std::string::npos);
}

TEST(DataFolder, IsTheDocumentsFolderOnAPlainDevice)
{
    EXPECT_FALSE(SqlDBbase::isJailbroken());
    EXPECT_EQ(getDocumentDir(), platform::DeviceRoot::documentsDirectory());
    EXPECT_NE(getDocumentDir().back(), '/');
}

// Each marker is created, tested and removed on its own, so each must be enough by itself. The
// answer has to change within one process, which means isJailbroken may not remember an earlier
// result.
TEST(DataFolder, FollowsTheJailbreakMarkersInsideTheDeviceRoot)
{
    for (const char* marker : { "/Applications/Cydia.app", "/private/var/lib/apt/" }) {
        const std::string markerPath = platform::DeviceRoot::resolve(marker);
        // Tests that the path starts with the device root. It must stay ahead of the shell
        // commands, since mkdir and rm -rf would otherwise work on the real file system.
        ASSERT_EQ(markerPath.rfind(platform::DeviceRoot::path(), 0), 0u) << marker;
        ASSERT_EQ(std::system(("mkdir -p '" + markerPath + "'").c_str()), 0);
        EXPECT_TRUE(SqlDBbase::isJailbroken()) << marker;
        const std::string document = platform::DeviceRoot::homeDirectory() + "/Document";
        EXPECT_EQ(getDocumentDir(), document) << marker;
        struct stat status {};
        // The test never creates this folder itself, so it must exist as a result of the calls
        // above.
        ASSERT_EQ(::stat(document.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));

        ASSERT_TRUE(write("kept", "here"));
        EXPECT_EQ(getDocumentDir(), document);  // the existing folder is reused
        EXPECT_EQ(readFileFromDocumentPath("kept"), "here");
        // Without this removal the next round would still find the first marker and prove nothing
        // about the second.
        ASSERT_EQ(std::system(("rm -rf '" + markerPath + "' '" + document + "'").c_str()), 0);
        EXPECT_FALSE(SqlDBbase::isJailbroken());
    }
}

}  // namespace
