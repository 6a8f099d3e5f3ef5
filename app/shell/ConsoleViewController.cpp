/*
 * Shows the text of ConsoleBuffer in a screen built in code. Lines go into the buffer alone; the
 * text view is filled from it by showBuffer, which runs when the screen is about to appear and
 * after a clear. The buffer therefore collects lines whether or not the view has been built.
 */
#include "app/shell/ConsoleViewController.h"

#include "app/shell/ConsoleBuffer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <mutex>
#include <string>

std::shared_ptr<ConsoleViewController> ConsoleViewController::shareSingleton()
{
    // Never freed: loggers and screens may still reach it while the process ends.
    static std::shared_ptr<ConsoleViewController>* instance = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { instance = new std::shared_ptr(std::make_shared<ConsoleViewController>()); });
    return *instance;
}

void ConsoleViewController::appendMsg(std::string_view line)
{
    // The text view is left alone, so logging never pays for joining and laying out up to 5000
    // lines.
    ConsoleBuffer::shareSingleton().appendMsg(line);
}

void ConsoleViewController::clearConsole()
{
    ConsoleBuffer::shareSingleton().clearConsole();
    // The view holds its own text, so emptying the buffer alone would leave the old lines on
    // screen.
    showBuffer();
}

void ConsoleViewController::hideConsole()
{
    dismissViewControllerAnimated(true);
}

void ConsoleViewController::loadView()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.width();
    const double height = screen.height();

    auto root = std::make_shared<ui::View>(screen);
    root->setBackgroundColor(ui::Color::black());
    setView(root);

    // On a screen 480 high the text takes 0 to 430, the button 430 to 460, and 20 remain below as
    // the margin.
    _console = std::make_shared<ui::TextView>(ui::Rect { 0, 0, width, height - kButtonRoom });
    _console->setTextColor(ui::Color::white());
    _console->setBackgroundColor(ui::Color::clear());
    _console->setEditable(false);
    _console->setShowsVerticalScrollIndicator(true);
    root->addSubview(_console);

    m_clearButton = std::make_shared<ui::Button>(ui::ButtonType::RoundedRect,
        ui::Rect { 0, height - kButtonRoom, width, kButtonHeight });
    m_clearButton->setTitle("clear", ui::Normal);
    // The controller owns the button and the button owns its handler, so a strong pointer here
    // would form a cycle. The pointer has the base type, hence the casts in the handlers.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_clearButton->addTarget(this, ui::TouchUpInside, [weak](ui::Control&, ui::ControlEvent) {
        if (auto self = std::static_pointer_cast<ConsoleViewController>(weak.lock()))
            self->clearConsole();
    });
    root->addSubview(m_clearButton);

    auto close = std::make_shared<ui::SwipeGestureRecognizer>();
    close->setNumberOfTouchesRequired(3);
    close->setDirection(ui::SwipeGestureRecognizer::Right);
    close->addTarget(this, [weak](ui::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<ConsoleViewController>(weak.lock()))
            self->hideConsole();
    });
    root->addGestureRecognizer(close);
}

void ConsoleViewController::viewWillAppear(bool)
{
    showBuffer();
}

void ConsoleViewController::showBuffer()
{
    // clearConsole may be called before the screen was ever opened, when there is no text view
    // yet.
    if (!_console)
        return;
    // A copy, because the reference from text() is valid only until the buffer changes.
    const std::string text = ConsoleBuffer::shareSingleton().text();
    _console->setText(text);
    // Layout must run before the content height is read, or the offset could be worked out from
    // the previous text.
    _console->layoutIfNeeded();
    // The view's content height counts its lines as it draws them; negative
    // when the text is shorter than the view: it then sits against the
    // bottom edge.
    const double y = _console->contentSize().height - _console->bounds().height();
    // With a view 430 high, content of 1000 gives 570, which shows the last lines; content of 100
    // gives -330.
    _console->setContentOffset({ 0, y });
}
