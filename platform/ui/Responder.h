#pragma once
// Base of everything that takes part in the responder chain: views, and the
// screens built on them. Holds the one first responder of the process (the
// object that receives typed text). Main thread only.

#include <string_view>

#include "platform/ui/Touch.h"

namespace ui {

class Responder {
public:
    Responder() = default;
    virtual ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Next in the chain: a view's screen or superview; null at the end.
    virtual Responder* nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Asks the current first responder to resign first; false when it or
    // this refuses.
    virtual bool becomeFirstResponder();
    // True when this is not (or no longer) the first responder.
    virtual bool resignFirstResponder();
    bool isFirstResponder() const { return s_firstResponder == this; }
    // Resigns `responder` overruling its wish to stay (ending editing by
    // force, removing it from the screen).
    static bool forceResign(Responder& responder);
    // True inside forceResign: resigning code skips its delegate's veto.
    static bool isResignForced() { return s_forcing; }
    static Responder* firstResponder() { return s_firstResponder; }
    // While a responder is taking over from the current one: the newcomer
    // (so that a resigning text input can tell the keyboard stays up).
    static Responder* incomingFirstResponder() { return s_incoming; }

    // Text inputs that bring up the keyboard while they are first responder.
    virtual bool wantsKeyboard() const { return false; }

    // Edit-menu actions ("copy:", ...) this responder can perform now.
    virtual bool canPerformAction(std::string_view action) const;

    // Unhandled touches travel up the chain.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

private:
    static inline Responder* s_firstResponder { nullptr };
    static inline Responder* s_incoming { nullptr };
    static inline bool s_forcing { false };
};

} // namespace ui
