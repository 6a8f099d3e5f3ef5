#pragma once
// The interface of the notice service (announcements, public contacts, resource commits): one operation per server request, each
// returning the key of the command that carries it. Main thread only.

class INotify {
public:
    virtual ~INotify() = default;
};
