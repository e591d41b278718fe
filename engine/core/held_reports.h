// Reports that wait until a C library has returned, so that no error handler runs in the middle of its call.
#pragma once

#include <vector>

#include "engine/core/errors.h"
#include "engine/value/string.h"

namespace kiv {

struct HeldReport {
    Level level;
    SourceLocation where;  // where the script stood when the report was raised
    String message;
};

// While this is set, every report is appended to it instead of being made, the fatal ones too.
inline constinit std::vector<HeldReport>* held_reports = nullptr;

// Makes a report that waited, as it would have been made where it was raised: to the script's handler or to
// the host. If reports are being held again, it waits once more.
void vorn_release_report(const HeldReport& report);

}  // namespace kiv
