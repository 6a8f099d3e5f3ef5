#pragma once
// The one reader of the event record that the read and the restore answers
// share. It never fails: a member of the wrong kind reads as 0 or empty text,
// and anything that is not an object gives the empty record. Stateless; any
// thread.

#include "logic/proceeding/IProceeding.h"

#include <list>

#include <json/value.h>

namespace proceeding {

IProceedingCallback::EventReadResponseStruct readEventRecord(const Json::Value& event);

// Appends one record per element of `events`, an array in order or an
// object's member values in name order; nothing for any other value.
void readEventRecords(const Json::Value& events, std::list<IProceedingCallback::EventReadResponseStruct>& out);

} // namespace proceeding
