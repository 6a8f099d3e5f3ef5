#pragma once
// The interface of the quick-reminder service: one operation per server request, each
// returning the key of the command that carries it. Main thread only.

class IShortcutRemind {
public:
    virtual ~IShortcutRemind() = default;
};
