// For the library's own libxml2 users: libxml2's error record read as a
// LibxmlMessage, for the handlers a parser context takes.
#pragma once

#include <libxml/xmlerror.h>

#include <quilvane/run.h>

namespace quilvane {

LibxmlMessage MessageOf(const xmlError* error);

}  // namespace quilvane
