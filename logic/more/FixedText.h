#pragma once
// The request records of this service are filled with logic::setFixedText.

#include "logic/core/FixedText.h"
