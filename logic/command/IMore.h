#pragma once
// The interface of the "more" service (version, feedback, help, public resources and phone numbers): one operation per server request, each
// returning the key of the command that carries it. Main thread only.

class IMore {
public:
    virtual ~IMore() = default;
};
