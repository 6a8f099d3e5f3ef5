// The address-book tab's pictures: the band behind its four source names and
// the note shown where the enterprise tree may not be browsed.

#include "tools/art/Catalogue.h"

namespace art {
namespace addressbook {

void sourceBand(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xf7f8fa), rgb(0xe3e7ec)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0xc4cbd3));
    // Thin dividers between the four quarters.
    for (int k = 1; k < 4; ++k)
        c.rect(size.width * k / 4.0, 8, 0.5, size.height - 16, rgb(0xcfd5dc));
}

void domainTip(Canvas& c)
{
    const gfx::Size size = c.size();
    c.text("请通过上方搜索栏查找同事", gfx::Font::system(12), rgb(0x73736f), size.width / 2, size.height - 4,
           TextAnchor::Center);
}

} // namespace addressbook

void addAddressBookPictures(std::vector<Picture>& out)
{
    using namespace addressbook;
    out.push_back(doubledSkinPicture("contact_navigation_bg.png", { 320, 35 }, sourceBand));
    out.push_back(doubledSkinPicture("contact_addr_tip.png", { 246, 17 }, domainTip));
}

} // namespace art
