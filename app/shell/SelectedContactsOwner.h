#pragma once
// A screen whose chosen people go into an invitation: the assistant
// conversation tells the screen below it, when that screen offers this, to
// drop its choice once the invitation is settled. Main thread only.

class SelectedContactsOwner {
public:
    virtual ~SelectedContactsOwner() = default;
    virtual void decreaseSelectedContacts() = 0;
};
