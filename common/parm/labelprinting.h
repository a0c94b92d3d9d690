// A laser sheet as the printer prints it: its printable area and the label
// font's lines, for the one sheet check (labelsheet.h).
#pragma once

#include "common/parm/labelsheet.h"
#include "platform/printer.h"

namespace qv::parm {

// The font laser labels print in, at a size in points.
platform::PrintFont labelFont(double points);

// Takes the printable area and the label font's measures at every size from
// the printer. The font's ink is that of every character Windows-1252 prints,
// the characters a customer's file holds.
void measureOn(const platform::Printer& printer, LaserSheet& sheet);

}  // namespace qv::parm
