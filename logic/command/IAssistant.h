#pragma once
// The interface of the assistant service: one operation per server request, each
// returning the key of the command that carries it. Main thread only.

class IAssistant {
public:
    virtual ~IAssistant() = default;
};
