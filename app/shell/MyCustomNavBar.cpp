/*
 * Sets a bar's background to whatever image SkinManager returns at call time.
 */
#include "app/shell/MyCustomNavBar.h"

#include "app/shell/SkinManager.h"
#include "platform/ui/NavigationBar.h"

void MyCustomNavBar::apply(ui::NavigationBar& bar)
{
    bar.setBackgroundImage(SkinManager::getImageWithName(kHeaderImageName));
}
