#pragma once
// The interface of the contact-group and invitation service: one operation per server request, each
// returning the key of the command that carries it. Main thread only.

class IInvite {
public:
    virtual ~IInvite() = default;
};
