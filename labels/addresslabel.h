// The address label of one mmwork record: an optional first line with the
// selection code, the bag number and the customer's reference, then the name
// and address lines without gaps, and the postcode.
#pragma once

#include "labels/labelkeys.h"
#include "labels/rowbuffer.h"

#include <string>

namespace qv::labels {

// The fields of an mmwork record a label run reads, as UTF-8 texts; Nulls
// read as "" and 0.
struct AddressRecord {
    std::string name, address1, address2, address3, town, county, postcode, ref, mscode;
    double rgcode = 0;
};

// The first line of the label (before it is set in its field).
std::string firstLine(const AddressRecord& r, const LabelKeys& keys, double bagNumber, double& refCounter);

// Writes the label into lines 1 to 8 of the row at `column`, each line cut
// to `width` characters. `refCounter` numbers the labels without a
// reference; it runs on from run to run.
void printLabel(RowBuffer& row, const AddressRecord& r, const LabelKeys& keys, int width, int column,
                double bagNumber, double& refCounter);

}  // namespace qv::labels
