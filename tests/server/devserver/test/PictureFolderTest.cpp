/*
 * Checks which files of a folder PictureFolder lists and how it serves them over HTTP. Tests write
 * files into a temporary folder first, then construct PictureFolder, whose size() is checked
 * before install() connects it to the server. The last test needs no server, as serves() can be
 * asked directly.
 */
#include "tests/server/devserver/PictureFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/server/test/CurlSession.h"
#include "tests/support/Fixtures.h"

namespace devserver::test {
namespace {

namespace fs = std::filesystem;

class PictureFolderTest : public ::testing::Test {
 protected:
  // Creates missing parent folders, so `name` may contain a path. Binary mode keeps the bytes
  // exactly as given.
  void put(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  ::test::TempDir temp_;
  const fs::path folder_{temp_.path()};
  testserver::HttpServer server_;
};

TEST_F(PictureFolderTest, ServesEachPictureFileAtItsPathWithItsType) {
  // The length is given because the data holds a zero byte: 8 signature bytes, the zero, \x01 and
  // 8 characters of text make 18. Without it the string would end after the first 8.
  const std::string png("\x89PNG\r\n\x1a\n\0\x01 picture", 18);
  put("portraits/lisi.png", png);
  put("gift.jpg", "jpeg bytes");
  PictureFolder pictures(folder_.string());
  EXPECT_EQ(pictures.size(), 2u);
  pictures.install(server_);

  testserver::client::CurlSession session;
  const auto portrait = session.fetch(server_.baseUrl() + "pictures/portraits/lisi.png");
  EXPECT_EQ(portrait.status, 200);
  EXPECT_EQ(portrait.body, png);
  EXPECT_EQ(portrait.header("Content-Type"), "image/png");
  const auto gift = session.fetch(server_.baseUrl() + "pictures/gift.jpg");
  EXPECT_EQ(gift.status, 200);
  EXPECT_EQ(gift.body, "jpeg bytes");
  EXPECT_EQ(gift.header("Content-Type"), "image/jpeg");
  // serves() takes the path with its leading slash, unlike the fetches above, where the base URL
  // supplies it.
  EXPECT_TRUE(pictures.serves("/pictures/gift.jpg"));
}

// Only listed picture files: other files, odd names and paths that climb out
// of the folder are not served.
TEST_F(PictureFolderTest, ServesNothingElse) {
  put("notes.txt", "text");
  put("with space.png", "png");
  put("ok.gif", "gif");
  PictureFolder pictures(folder_.string());
  // Of the three files only ok.gif counts: one drops out for its type, the other for the space in
  // its name.
  EXPECT_EQ(pictures.size(), 1u);
  pictures.install(server_);

  testserver::client::CurlSession session;
  // %2e is an encoded dot, so two of these paths mean ../notes.txt and ../../README.md. The last
  // one names a listed picture but lacks the pictures/ prefix.
  for (const char* path : { "pictures/notes.txt", "pictures/with%20space.png", "pictures/missing.png",
                            "pictures/%2e%2e/notes.txt", "pictures/%2e%2e/%2e%2e/README.md", "ok.gif" }) {
    SCOPED_TRACE(path);
    EXPECT_EQ(session.fetch(server_.baseUrl() + path).status, 404);
  }
  // Shows that the folder really was installed, so the 404 answers above are refusals.
  EXPECT_EQ(session.fetch(server_.baseUrl() + "pictures/ok.gif").status, 200);
  EXPECT_FALSE(pictures.serves("/pictures/notes.txt"));
}

TEST_F(PictureFolderTest, MissingFolderServesNothing) {
  // A folder that does not exist counts as empty and does not make the constructor throw.
  EXPECT_EQ(PictureFolder((folder_ / "absent").string()).size(), 0u);
}

// The tree's folder holds what the picture generator drew for the demo.
TEST(PictureFolderTreeTest, TreeFolderHoldsTheDemoPortrait) {
  const PictureFolder pictures(PictureFolder::treeFolder());
  EXPECT_TRUE(pictures.serves("/pictures/portraits/zhangsan.jpg"));
}

}  // namespace
}  // namespace devserver::test
