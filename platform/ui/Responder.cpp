/*
 * Hands one process-wide first-responder slot from object to object, and passes unhandled touches
 * and action queries up the nextResponder chain until it ends. A takeover asks the current holder
 * to resign before the slot is written, so a refusal leaves the holder in place.
 */
#include "platform/ui/Responder.h"

namespace ui {

Responder::~Responder()
{
    // The static pointers own nothing, so a dying responder must take itself out of them.
    if (s_firstResponder == this)
        s_firstResponder = nullptr;
    if (s_incoming == this)
        s_incoming = nullptr;
}

bool Responder::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (Responder* current = s_firstResponder) {
        // Saved and restored, not just cleared, because a resign override can start another
        // takeover inside this one.
        Responder* outer = s_incoming;
        s_incoming = this;
        bool resigned = current->resignFirstResponder();
        s_incoming = outer;
        if (!resigned)
            return false;
    }
    s_firstResponder = this;
    return true;
}

bool Responder::forceResign(Responder& responder)
{
    bool outer = s_forcing;
    s_forcing = true;
    bool resigned = responder.resignFirstResponder();
    s_forcing = outer;
    // An override may still refuse despite the flag; emptying the slot here makes the force hold.
    if (!resigned && responder.isFirstResponder())
        s_firstResponder = nullptr;
    return true;
}

bool Responder::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    if (!canResignFirstResponder() && !s_forcing)
        return false;
    s_firstResponder = nullptr;
    return true;
}

bool Responder::canPerformAction(std::string_view action) const
{
    if (Responder* next = nextResponder())
        return next->canPerformAction(action);
    return false;
}

void Responder::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchSet& touches, const Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesCancelled(touches, event);
}

} // namespace ui
