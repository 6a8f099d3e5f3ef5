#pragma once
// The interface of the event (proceeding) service: one operation per server request, each
// returning the key of the command that carries it. Main thread only.

class IProceeding {
public:
    virtual ~IProceeding() = default;
};
