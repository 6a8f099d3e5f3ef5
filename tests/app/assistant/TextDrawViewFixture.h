#pragma once
// Emoticon pictures for the rich-text view's tests: stored ones (the
// "PHIZSTORE" list and files in "phizimages") and bundle ones, each a plain
// picture of one colour and size.

#include "app/assistant/AssistantGetPhizData.h"
#include "app/shell/PictureCheck.h"
#include "app/assistant/TextDrawView.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace richtext_test {

class TextDrawFixture : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedBundle = platform::DeviceRoot::bundleDirectory();
        platform::DeviceRoot::setBundleDirectory(m_bundle.path());
        picturecheck::forgetPictures();
    }
    void TearDown() override
    {
        platform::DeviceRoot::setBundleDirectory(m_savedBundle);
        AssistantGetPhizData::attemptDealloc();
    }

    // Stores `key` with one file per size: the picture, then the frames.
    void storePhiz(const std::string& key, const std::vector<gfx::Size>& sizes)
    {
        std::string folder = AssistantGetPhizData::pictureFolder();
        ASSERT_TRUE(platform::Files::makeDirectories(folder));
        platform::Array names;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            std::string name = "p" + std::to_string(++m_files) + ".png";
            ASSERT_TRUE(gfx::Image::filled(gfx::Color::red(), sizes[i])->writePNG(folder + "/" + name));
            names.push_back(platform::Value(name));
        }
        storeNames(key, names);
    }
    // Stores `key` with these names as they stand.
    void storeNames(const std::string& key, const platform::Array& names)
    {
        auto& defaults = platform::UserDefaults::standard();
        platform::Value store = defaults.objectForKey(AssistantGetPhizData::kStoreKey);
        platform::Dictionary dictionary = store.isDictionary() ? store.dictionary() : platform::Dictionary {};
        dictionary[key] = platform::Value(names);
        defaults.setObjectForKey(platform::Value(dictionary), AssistantGetPhizData::kStoreKey);
    }
    // A bundle picture "<key>0.png" (or with `extension`).
    void bundlePhiz(const std::string& key, gfx::Size size, const std::string& extension = ".png")
    {
        auto image = gfx::Image::filled(gfx::Color::green(), size);
        std::string path = m_bundle.path() + "/" + key + "0" + extension;
        if (extension == ".png") {
            ASSERT_TRUE(image->writePNG(path));
        } else {
            auto bytes = image->jpegData(0.9);
            ASSERT_TRUE(platform::Files::writeAtomically(path, std::string(bytes.begin(), bytes.end())));
        }
    }

    test::TempDir m_bundle;
    std::string m_savedBundle;
    int m_files { 0 };
};

} // namespace richtext_test
