#pragma once
// What the event add and update commands share: both post the same form and
// read the same answer, the event under the root's "event". Stateless; main
// thread.

#include "logic/proceeding/IProceeding.h"

#include <cstddef>
#include <string>

#include <json/value.h>

class HttpClient;
class ICommand;

namespace proceeding {

// "imei=<device id>" and then the sixteen fields in their fixed order, every
// one sent even when empty, each value percent-encoded once.
std::string eventForm(const IProceeding::EventWriteFields& fields);

// Logs the address and posts the form of `fields` (none: all empty) to the
// API address + `path`.
void postEventForm(HttpClient& client, const char* path, const IProceeding::EventWriteFields* fields);

// Fills `out` from the answer's "event" object; a member of the wrong type,
// or an "event" that is no object, leaves the field empty (or 0).
void readEvent(const Json::Value& event, IProceedingCallback::EventsResponseStruct& out);

using EventReport = void (IProceedingCallback::*)(const int&, const std::string&,
                                                  const IProceedingCallback::EventsResponseStruct&);

// Reads an add or update answer, reports it through `report` of `callback`
// (when there is one) and has the module manager delete `command`.
void answerEventWrite(ICommand* command, IProceedingCallback* callback, EventReport report, const char* body,
                      std::size_t length);

} // namespace proceeding
