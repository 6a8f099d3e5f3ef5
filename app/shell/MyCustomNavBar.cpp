#include "app/Image/MyCustomNavBar.h"

#include "app/Image/SkinManager.h"
#include "platform/ui/NavigationBar.h"

void MyCustomNavBar::apply(ui::NavigationBar& bar)
{
    bar.setBackgroundImage(SkinManager::getImageWithName(kHeaderImageName));
}
