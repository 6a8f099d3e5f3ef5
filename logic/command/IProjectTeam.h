#pragma once
// The interface of the project-team service: one operation per server request, each
// returning the key of the command that carries it. Main thread only.

class IProjectTeam {
public:
    virtual ~IProjectTeam() = default;
};
