#pragma once
// The stateless implementation of IContacts; the module manager creates it on
// first use and keeps it for the life of the process. Main thread only.

#include "logic/command/IContacts.h"

class ContactsModule : public IContacts {
};
