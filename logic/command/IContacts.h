#pragma once
// The interface of the directory service: one operation per server request, each
// returning the key of the command that carries it. Main thread only.

class IContacts {
public:
    virtual ~IContacts() = default;
};
